(() => {
  const selector = "ins.adsbygoogle,[data-ad-slot],[aria-label='advertisement']";
  const clean = (root) => {
    root.querySelectorAll(selector).forEach((element) => element.remove());
  };
  clean(document);
  const observer = new MutationObserver((mutations) => {
    for (const mutation of mutations) {
      for (const node of mutation.addedNodes) {
        if (node.nodeType === Node.ELEMENT_NODE) clean(node);
      }
    }
  });
  observer.observe(document.documentElement, { childList: true, subtree: true });
})();
