// Visible text, the page's links in order, and sanitised HTML; each cut to
// its limit. The HTML keeps no scripts, styles, event handlers or script
// URLs, no forms or their controls, nothing hidden (by attribute or by
// computed style), no comments, no data attributes and no values. A cut never
// splits a character, and a lone surrogate becomes U+FFFD: the result's JSON
// could not carry it.
const wellFormed = (text) =>
  text.replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g, (unit) => (unit.length === 2 ? unit : '\uFFFD'));
const cut = (text, limit) => {
  if (limit <= 0) return '';
  const end = limit < text.length && /[\uD800-\uDBFF]/.test(text[limit - 1]) ? limit - 1 : limit;
  return wellFormed(text.slice(0, end));
};
const body = document.body;
const text = body ? cut(body.innerText || '', maximumTextLength) : '';
const links = [];
if (body && maximumLinkCount > 0) {
  for (const a of document.querySelectorAll('a[href]')) {
    if (links.length >= maximumLinkCount) break;
    const href = a.href;
    if (!/^https?:/i.test(href)) continue;
    links.push({ text: wellFormed((a.innerText || a.textContent || '').trim()), href: wellFormed(href) });
  }
}
const isHidden = (element) => {
  if (element.hasAttribute('hidden')) return true;
  const style = getComputedStyle(element);
  return style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse';
};
let html = '';
if (body && maximumHTMLLength > 0) {
  const copy = body.cloneNode(true);
  // The copy has the live body's shape: walk both together to judge the copy's
  // elements by the live ones' computed style.
  const doomed = [];
  const live = document.createTreeWalker(body, NodeFilter.SHOW_ELEMENT);
  const copied = document.createTreeWalker(copy, NodeFilter.SHOW_ELEMENT);
  for (let original = live.nextNode(), twin = copied.nextNode(); original && twin;
       original = live.nextNode(), twin = copied.nextNode()) {
    if (isHidden(original)) doomed.push(twin);
  }
  for (const node of doomed) node.remove();
  const removed = 'script, style, noscript, iframe, object, embed, template, form, input, textarea, select, option, ' +
    'optgroup, datalist, button, output, fieldset, keygen';
  for (const node of copy.querySelectorAll(removed)) node.remove();
  const comments = document.createTreeWalker(copy, NodeFilter.SHOW_COMMENT);
  const commentNodes = [];
  for (let node = comments.nextNode(); node; node = comments.nextNode()) commentNodes.push(node);
  for (const node of commentNodes) node.remove();
  for (const element of copy.querySelectorAll('*')) {
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith('on') || name.startsWith('data-') || name === 'value' || name === 'hidden' ||
          /^\s*(javascript|vbscript|data):/i.test(attribute.value)) {
        element.removeAttribute(attribute.name);
      }
    }
  }
  html = cut(copy.innerHTML, maximumHTMLLength);
}
return { text, links, html };
