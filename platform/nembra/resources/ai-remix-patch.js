// Style patches of the AI page remix: one style element per patch id, marked
// with data-ai-patch-id like the replay scripts make them. A reload replay's
// observer on the patch is let go first, so it cannot put back old CSS.
const result = (ok, code, styleCount, contentMatches) => ({ ok: !!ok, code, styleCount, contentMatches: !!contentMatches });
if (location.href.split('#')[0] !== expectedHref.split('#')[0]) return result(false, 'PAGE_KEY_MISMATCH', 0, false);
const all = () => Array.from(document.querySelectorAll('style[data-ai-patch-id]'));
const ofPatch = () => all().filter((element) => element.getAttribute('data-ai-patch-id') === patchID);
const observers = window.__talvoAiRecipeObservers || (window.__talvoAiRecipeObservers = Object.create(null));
const patches = window.__talvoAiCssPatches || (window.__talvoAiCssPatches = Object.create(null));
const release = (element) => {
  const recipe = element.getAttribute('data-talvo-ai-recipe-id');
  if (recipe && observers[recipe]) {
    observers[recipe].disconnect();
    delete observers[recipe];
  }
};
if (action === 'apply') {
  const root = document.head || document.documentElement;
  if (!root) return result(false, 'NO_DOCUMENT', 0, false);
  const matching = ofPatch();
  matching.forEach(release);
  let style = matching.shift();
  for (const extra of matching) extra.remove();
  if (!style) {
    style = document.createElement('style');
    style.setAttribute('data-ai-patch-id', patchID);
  }
  // Last in the head, so it wins over the page's own sheets of equal weight.
  root.appendChild(style);
  if (style.textContent !== css) style.textContent = css;
  patches[patchID] = css;
  const after = ofPatch();
  const matches = after.length === 1 && after[0].textContent === css && !!after[0].sheet;
  return result(true, 'OK', after.length, matches);
}
if (action === 'remove') {
  for (const element of ofPatch()) {
    release(element);
    element.remove();
  }
  delete patches[patchID];
  return result(true, 'OK', ofPatch().length, false);
}
if (action === 'clear') {
  for (const recipe of Object.keys(observers)) {
    observers[recipe].disconnect();
    delete observers[recipe];
  }
  for (const element of all()) element.remove();
  for (const key of Object.keys(patches)) delete patches[key];
  return result(true, 'OK', all().length, false);
}
return result(false, 'UNKNOWN_ACTION', 0, false);
