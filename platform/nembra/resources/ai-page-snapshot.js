// Visible text, the page's links in order, and HTML without scripts, styles,
// event handlers or script URLs; each cut to its limit.
const cut = (text, limit) => (limit > 0 ? text.slice(0, limit) : '');
const body = document.body;
const text = body ? cut(body.innerText || '', maximumTextLength) : '';
const links = [];
if (body && maximumLinkCount > 0) {
  for (const a of document.querySelectorAll('a[href]')) {
    if (links.length >= maximumLinkCount) break;
    const href = a.href;
    if (!/^https?:/i.test(href)) continue;
    links.push({ text: (a.innerText || a.textContent || '').trim(), href });
  }
}
let html = '';
if (body && maximumHTMLLength > 0) {
  const copy = body.cloneNode(true);
  for (const node of copy.querySelectorAll('script, style, noscript, iframe, object, embed, template')) node.remove();
  for (const element of copy.querySelectorAll('*')) {
    for (const attribute of Array.from(element.attributes)) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith('on') || /^\s*javascript:/i.test(attribute.value)) element.removeAttribute(attribute.name);
    }
  }
  html = cut(copy.innerHTML, maximumHTMLLength);
}
return { text, links, html };
