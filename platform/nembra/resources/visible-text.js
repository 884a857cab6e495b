// The page's rendered text, cut to maximumLength UTF-16 units (0 gives none)
// without splitting a character; a lone surrogate the page holds becomes
// U+FFFD, which the result's JSON can carry.
const limit = Math.max(0, maximumLength | 0);
if (limit === 0 || !document.body) return '';
const text = document.body.innerText || '';
const end = limit < text.length && /[\uD800-\uDBFF]/.test(text[limit - 1]) ? limit - 1 : limit;
return text.slice(0, end).replace(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g, (unit) => (unit.length === 2 ? unit : '\uFFFD'));
