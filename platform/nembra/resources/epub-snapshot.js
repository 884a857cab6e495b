// Readable blocks of the page in reading order, or null when there are none.
const root = document.querySelector('article, main, [role=main]') || document.body;
if (!root) return null;
const kinds = { H1: 'heading', H2: 'heading', H3: 'heading', H4: 'heading', H5: 'heading', H6: 'heading',
  P: 'paragraph', BLOCKQUOTE: 'quote', PRE: 'preformatted', LI: 'listItem', IMG: 'image' };
const skip = 'nav, header, footer, aside, script, style, noscript, form, button';
const blocks = [];
let used = 0;
for (const element of root.querySelectorAll('h1, h2, h3, h4, h5, h6, p, blockquote, pre, li, img')) {
  if (element.closest(skip)) continue;
  if (element.parentElement && element.parentElement.closest('blockquote, pre, li') && element.tagName !== 'IMG') continue;
  const kind = kinds[element.tagName];
  if (kind === 'image') {
    if (!/^https?:/i.test(element.src)) continue;
    blocks.push({ kind, text: element.alt || '', imageURL: element.src });
    continue;
  }
  const text = (kind === 'preformatted' ? element.textContent : element.innerText || '').trim();
  if (!text) continue;
  if (maximumCharacters > 0 && used + text.length > maximumCharacters) break;
  used += text.length;
  blocks.push({ kind, text, imageURL: null });
}
if (!blocks.some((b) => b.kind !== 'image')) return null;
return { title: document.title || '', blocks };
