// Applies the display preferences of the page's own site over the global
// defaults, from our script world. Called with {site, defaults}.
(function (config) {
  if (window.top !== window) return;
  const site = config.site || {};
  const pick = (key) => (site[key] !== undefined && site[key] !== null ? site[key] : config.defaults[key]);
  const families = {
    serif: 'serif', sansSerif: 'sans-serif', monospace: 'monospace',
    rounded: 'ui-rounded, "Comfortaa", sans-serif', custom: '"TalvoCustomFont"',
    googleSerif: '"Noto Serif", "Source Serif 4", serif',
    iansuiTraditionalChinese: '"Iansui", "Noto Serif CJK TC", "Noto Serif TC", serif',
    minchoJapanese: '"Noto Serif CJK JP", "Yu Mincho", "Hiragino Mincho ProN", serif',
    gamjaFlowerKorean: '"Gamja Flower", "Noto Sans CJK KR", cursive',
  };
  const css = [];
  const family = families[pick('fontFamily')];
  if (family) css.push(`body, body * { font-family: ${family} !important; }`);
  if (pick('boldText')) css.push(`body, body * { font-weight: ${pick('fontWeight') || 700} !important; }`);
  if (site.blackText) css.push('body, body * { color: #000 !important; }');
  if (site.whiteBackground) css.push('html, body { background: #fff !important; }');
  if (site.invertColors) css.push('html { filter: invert(100%) hue-rotate(180deg) !important; } img, video { filter: invert(100%) hue-rotate(180deg) !important; }');
  if (typeof site.customCSS === 'string') css.push(site.customCSS);
  const apply = () => {
    let style = document.getElementById('__talvo-site-preferences');
    if (!style) {
      style = document.createElement('style');
      style.id = '__talvo-site-preferences';
      (document.head || document.documentElement).appendChild(style);
    }
    style.textContent = css.join('\n');
    if (site.viewportWidth > 0) {
      let meta = document.querySelector('meta[name=viewport]');
      if (!meta) {
        meta = document.createElement('meta');
        meta.name = 'viewport';
        (document.head || document.documentElement).appendChild(meta);
      }
      meta.content = `width=${site.viewportWidth}`;
    }
  };
  // Run again over a shown document (a changed weight), it only restyles.
  apply();
})
