// Reports vertical scrolling of the top document to the page model.
(function () {
  if (window.top !== window || window.__talvoScrollReporter) return;
  window.__talvoScrollReporter = true;
  let pending = false;
  window.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      const page = document.scrollingElement || document.documentElement;
      window.webkit.messageHandlers.talvoScroll.postMessage(
        JSON.stringify({ offsetY: window.scrollY, viewportHeight: window.innerHeight, contentHeight: page.scrollHeight }));
    });
  }, { passive: true });
})();
