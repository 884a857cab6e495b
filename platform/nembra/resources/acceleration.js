// Runs page time faster or slower: timers, animation frames and the clocks
// that pages read are scaled by the given factor. Called with the percent.
(function (percent) {
  if (window.__talvoAcceleration || !(percent > 0) || percent === 100) return;
  const factor = percent / 100;
  window.__talvoAcceleration = factor;
  const realSetTimeout = window.setTimeout.bind(window);
  const realSetInterval = window.setInterval.bind(window);
  const realNow = performance.now.bind(performance);
  const realDateNow = Date.now;
  const startReal = realNow();
  const startDate = realDateNow();
  const scaled = () => startReal + (realNow() - startReal) * factor;
  window.setTimeout = (fn, delay, ...args) => realSetTimeout(fn, (Number(delay) || 0) / factor, ...args);
  window.setInterval = (fn, delay, ...args) => realSetInterval(fn, (Number(delay) || 0) / factor, ...args);
  performance.now = scaled;
  Date.now = () => Math.round(startDate + (realDateNow() - startDate) * factor);
  const realRAF = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => realRAF(() => fn(scaled()));
  document.addEventListener('DOMContentLoaded', () => {
    for (const media of document.querySelectorAll('video, audio')) media.playbackRate = factor;
  });
})
