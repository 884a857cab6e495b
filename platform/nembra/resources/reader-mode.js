// Toggles a plain reading column over the page's main text; vertical lays it
// out in vertical writing. Answers "enabled", "disabled" or "unavailable".
const id = '__talvo-reader';
const existing = document.getElementById(id);
if (existing) {
  existing.remove();
  document.documentElement.style.overflow = '';
  return 'disabled';
}
const root = document.querySelector('article, main, [role=main]') || document.body;
if (!root) return 'unavailable';
const parts = [];
for (const element of root.querySelectorAll('h1, h2, h3, p, blockquote, pre, li')) {
  if (element.closest('nav, header, footer, aside, form')) continue;
  const text = (element.innerText || '').trim();
  if (text) parts.push([element.tagName.toLowerCase(), text]);
}
if (parts.length === 0 || parts.reduce((n, p) => n + p[1].length, 0) < 200) return 'unavailable';
const overlay = document.createElement('div');
overlay.id = id;
overlay.setAttribute('style', 'position:fixed;inset:0;z-index:2147483647;overflow:auto;background:#fbfaf6;color:#222;' +
  'font:19px/1.7 serif;padding:32px max(24px, calc(50% - 340px));box-sizing:border-box;' +
  (vertical ? 'writing-mode:vertical-rl;overflow-x:auto;overflow-y:hidden;' : ''));
const heading = document.createElement('h1');
heading.textContent = document.title;
overlay.appendChild(heading);
for (const [tag, text] of parts) {
  const element = document.createElement(tag === 'li' ? 'p' : tag);
  element.textContent = text;
  overlay.appendChild(element);
}
document.documentElement.appendChild(overlay);
document.documentElement.style.overflow = 'hidden';
return 'enabled';
