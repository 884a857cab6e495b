// The link or image under a point of the visible area, or null.
const element = document.elementFromPoint(x, y);
if (!element) return null;
const link = element.closest('a[href]');
const image = element.closest('img');
if (!link && !image) return null;
return {
  kind: link && image ? 'linkedImage' : link ? 'link' : 'image',
  url: link ? link.href : image.currentSrc || image.src,
  imageURL: image ? image.currentSrc || image.src : null,
  text: link ? (link.innerText || '').trim() : image.alt || '',
};
