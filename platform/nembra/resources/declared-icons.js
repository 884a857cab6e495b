// Icon addresses the page declares, largest first, at most maximumCount.
const icons = [];
for (const link of document.querySelectorAll('link[rel][href]')) {
  const rel = link.rel.toLowerCase().split(/\s+/);
  if (!rel.includes('icon') && !rel.includes('apple-touch-icon')) continue;
  const size = parseInt((link.getAttribute('sizes') || '').split('x')[0], 10) || 0;
  if (/^https?:/i.test(link.href)) icons.push([size, link.href]);
}
icons.sort((a, b) => b[0] - a[0]);
return icons.slice(0, Math.max(0, maximumCount | 0)).map((i) => i[1]);
