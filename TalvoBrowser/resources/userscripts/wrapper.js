(() => {
  const __tqScopes = @@SCOPES@@;
  const __tqHost = window.location.hostname.toLowerCase();
  let __tqEnabled = @@DEFAULT@@;
  for (const __tqScope of __tqScopes) {
    if (
      __tqHost === __tqScope.domain ||
      __tqHost.endsWith("." + __tqScope.domain)
    ) {
      __tqEnabled = __tqScope.enabled;
      break;
    }
  }
  if (!__tqEnabled) return;
  const __tqURL = window.location.href;
  const __tqIncludes = @@INCLUDES@@;
  const __tqExcludes = @@EXCLUDES@@;
  const __tqMatches = (items) => items.some((source) => {
    try { return new RegExp(source, "i").test(__tqURL); }
    catch (_) { return false; }
  });
  if (__tqIncludes.length && !__tqMatches(__tqIncludes)) return;
  if (__tqMatches(__tqExcludes)) return;
  const GM_info = {
    script: {
      name: @@NAME@@,
      version: @@VERSION@@
    }
  };
  const GM_addStyle = (css) => {
    const style = document.createElement("style");
    style.textContent = String(css || "");
    (document.head || document.documentElement).appendChild(style);
    return style;
  };
  const GM_setValue = (key, value) => {
    localStorage.setItem(
      @@PREFIX@@ + key,
      JSON.stringify(value)
    );
  };
  const GM_getValue = (key, fallback) => {
    const raw = localStorage.getItem(
      @@PREFIX@@ + key
    );
    if (raw === null) return fallback;
    try { return JSON.parse(raw); } catch (_) { return raw; }
  };
  const GM_deleteValue = (key) => {
    localStorage.removeItem(
      @@PREFIX@@ + key
    );
  };
  const GM = {
    info: GM_info,
    addStyle: GM_addStyle,
    setValue: (key, value) =>
      Promise.resolve(GM_setValue(key, value)),
    getValue: (key, fallback) =>
      Promise.resolve(GM_getValue(key, fallback)),
    deleteValue: (key) =>
      Promise.resolve(GM_deleteValue(key))
  };
  try {
    (() => {
@@BODY@@
    })();
  } catch (error) {
    console.error("Talvo UserScript failed", error);
  }
})();
