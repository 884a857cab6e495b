// The page's rendered text, cut to maximumLength characters (0 gives none).
const limit = Math.max(0, maximumLength | 0);
if (limit === 0 || !document.body) return '';
return (document.body.innerText || '').slice(0, limit);
