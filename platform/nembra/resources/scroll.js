// Scrolls by one screenful (less a little overlap) or to an end.
const page = document.scrollingElement || document.documentElement;
const step = Math.max(40, window.innerHeight - 48);
switch (action) {
  case 'pageUp': window.scrollBy({ top: -step, behavior: 'smooth' }); break;
  case 'pageDown': window.scrollBy({ top: step, behavior: 'smooth' }); break;
  case 'top': window.scrollTo({ top: 0, behavior: 'smooth' }); break;
  case 'bottom': window.scrollTo({ top: page.scrollHeight, behavior: 'smooth' }); break;
}
return true;
