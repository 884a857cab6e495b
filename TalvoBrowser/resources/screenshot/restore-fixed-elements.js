(() => {
  const items = window.__talvoScreenshotHiddenElements || [];
  items.forEach((item) => {
    item[0].style.visibility = item[1];
    item[0].style.pointerEvents = item[2];
  });
  window.__talvoScreenshotHiddenElements = null;
})();