(() => {
  if (window.__talvoScreenshotHiddenElements) return;
  window.__talvoScreenshotHiddenElements = [];
  document.querySelectorAll('body *').forEach((element) => {
    const style = window.getComputedStyle(element);
    if (style.position !== 'fixed' && style.position !== 'sticky') return;
    window.__talvoScreenshotHiddenElements.push([
      element,
      element.style.visibility || '',
      element.style.pointerEvents || ''
    ]);
    element.style.visibility = 'hidden';
    element.style.pointerEvents = 'none';
  });
})();