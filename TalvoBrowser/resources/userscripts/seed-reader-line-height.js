(() => {
  const style = document.createElement("style");
  style.textContent = [
    "article p, main p {",
    "  line-height: 1.72 !important;",
    "  overflow-wrap: anywhere;",
    "}"
  ].join("\n");
  (document.head || document.documentElement).appendChild(style);
})();
