// Images the content rules refused take no room, as if the page had none
// there; an image that failed on the network keeps its frame and text.
(function () {
  if (window.__talvoBlockedImages) return;
  window.__talvoBlockedImages = true;
  const hidden = new WeakSet();
  const addressOf = (image) => image.currentSrc || image.src;
  window.addEventListener('error', (event) => {
    const image = event.target;
    if (!(image instanceof HTMLImageElement)) return;
    const address = addressOf(image);
    // An answer came back (a 404, a broken file): the server was reached.
    if (!address || performance.getEntriesByName(address).length > 0) return;
    // A refused load ends before the setter returns; one that goes out to the network is still pending.
    const probe = new Image();
    probe.src = address;
    if (!probe.complete) return;
    hidden.add(image);
    image.style.setProperty('display', 'none', 'important');
  }, true);
  // The page gave it another address that loads: it shows again.
  window.addEventListener('load', (event) => {
    const image = event.target;
    if (!hidden.has(image)) return;
    hidden.delete(image);
    image.style.removeProperty('display');
  }, true);
})();
