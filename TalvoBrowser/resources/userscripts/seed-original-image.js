(() => {
  document.querySelectorAll("img").forEach((image) => {
    const candidates = [
      image.currentSrc,
      image.getAttribute("data-original"),
      image.getAttribute("data-src"),
      image.src
    ];
    const original = candidates.find((value) => value);
    if (original) image.setAttribute("data-talvo-original", original);
  });
})();
