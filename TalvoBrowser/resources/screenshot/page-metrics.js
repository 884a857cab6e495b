// Where the page stands, in CSS pixels: the viewport, the scroll offset and
// the document's size. With "x" and "y" it first scrolls there at once,
// whatever scroll behaviour the page's style asks for.
const root = document.scrollingElement || document.documentElement;
if (typeof x === 'number' && typeof y === 'number') {
  const style = document.documentElement.style;
  const behaviour = style.scrollBehavior;
  style.scrollBehavior = 'auto';
  window.scrollTo(x, y);
  style.scrollBehavior = behaviour;
}
return {
  viewportWidth: window.innerWidth,
  viewportHeight: window.innerHeight,
  scrollX: window.scrollX,
  scrollY: window.scrollY,
  contentWidth: root ? root.scrollWidth : 0,
  contentHeight: root ? root.scrollHeight : 0,
};
