// The page's look for the remix tools: viewport, the body's colours and font,
// the custom properties of the root and a bounded list of visible elements.
const limit = (text, count) => String(text || '').replace(/\s+/g, ' ').trim().slice(0, count);
const root = document.documentElement;
const body = document.body || root;
if (!root) return null;
const bodyStyle = getComputedStyle(body);
const cssVariables = {};
const rootStyle = getComputedStyle(root);
for (let index = 0; index < rootStyle.length && Object.keys(cssVariables).length < maximumVariables; index++) {
  const name = rootStyle[index];
  if (name.startsWith('--')) cssVariables[name] = rootStyle.getPropertyValue(name).trim();
}
const selector = 'h1,h2,h3,h4,h5,h6,p,a,button,nav,header,footer,main,article,aside,section,li,blockquote,pre,code,table,th,td,img,input,label';
const elements = [];
for (const element of document.querySelectorAll(selector)) {
  if (elements.length >= maximumElements) break;
  const box = element.getBoundingClientRect();
  if (box.width <= 0 || box.height <= 0 || box.bottom < 0 || box.top > innerHeight) continue;
  const style = getComputedStyle(element);
  if (style.visibility === 'hidden' || style.display === 'none') continue;
  // Form controls say what they are, never what they hold.
  const holdsInput = /^(input|textarea|select)$/i.test(element.tagName);
  elements.push({
    tag: element.tagName.toLowerCase(),
    role: element.getAttribute('role') || '',
    text: holdsInput ? '' : limit(element.innerText || element.getAttribute('alt') || '', maximumText),
    foreground: style.color,
    background: style.backgroundColor,
    fontSize: style.fontSize,
    fontWeight: style.fontWeight,
  });
}
return {
  viewport: { width: Math.round(innerWidth), height: Math.round(innerHeight), scrollX: Math.round(scrollX), scrollY: Math.round(scrollY) },
  foreground: bodyStyle.color,
  background: bodyStyle.backgroundColor,
  fontFamily: bodyStyle.fontFamily,
  fontSize: bodyStyle.fontSize,
  cssVariables,
  elements,
};
