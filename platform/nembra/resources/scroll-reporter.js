// Reports vertical scrolling of the top document to the page model, and the
// viewport's place in the document once at the start and after a resize.
(function () {
  if (window.top !== window || window.__talvoScrollReporter) return;
  window.__talvoScrollReporter = true;
  let pending = false;
  const report = (scrolled) => {
    const page = document.scrollingElement || document.documentElement;
    window.webkit.messageHandlers.talvoScroll.postMessage(JSON.stringify({
      offsetY: window.scrollY, viewportHeight: window.innerHeight, contentHeight: page.scrollHeight, scrolled }));
  };
  window.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      report(true);
    });
  }, { passive: true });
  window.addEventListener('resize', () => report(false), { passive: true });
  window.addEventListener('load', () => report(false));
  report(false);
})();
