// Translation inside the page: text nodes translated in place, batch by
// batch, and paragraph translations set under their paragraphs. Runs in our
// own script world, so its state (one per document) is out of the page's reach.
// Translations only ever enter the page as text, never as markup.
// The functions are made once per document and kept in our world's global
// object; later calls run a short body that calls them (see
// page-translation-call.js). Arguments: action; maximumCount,
// maximumCharacters, payload (JSON text), languageCode and style as the action
// needs them.
globalThis.__talvoTranslate = globalThis.__talvoTranslate || (() => {
  const marker = 'data-talvo-translation';
  const skippedTags = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEXTAREA', 'INPUT', 'SELECT', 'OPTION', 'CODE', 'PRE',
    'KBD', 'SAMP', 'VAR', 'TEMPLATE', 'IFRAME', 'OBJECT', 'CANVAS']);
  const paragraphSelector = 'p, h1, h2, h3, h4, h5, h6, li, blockquote, dd, dt, figcaption, caption, td, th, summary';
  const xhtml = 'http://www.w3.org/1999/xhtml';
  const hasLetter = /\p{L}/u;

  function freshState() {
    return {
      items: new Map(),      // identifier -> item
      byNode: new Map(),     // text node -> item
      queue: [], head: 0,    // text nodes not handed out yet, in document order
      queued: new WeakSet(),
      nextID: 1,
      translated: 0,
      failed: 0,
      observer: null,
      notified: false,
      paragraphs: [],        // [{element, text}] of the last segments
      inserted: [],          // paragraph translations we put in
    };
  }
  let state = freshState();

  // An element whose text is not ours to translate, with everything in it.
  function isSkippedElement(element) {
    if (element.namespaceURI !== xhtml || skippedTags.has(element.tagName)) return true;
    if (element.hasAttribute(marker) || element.getAttribute('translate') === 'no') return true;
    if (element.classList.contains('notranslate')) return true;
    return element.hasAttribute('contenteditable') && element.isContentEditable;
  }

  function isInsideSkipped(element) {
    for (let current = element; current && current !== document.documentElement; current = current.parentElement) {
      if (isSkippedElement(current)) return true;
    }
    return false;
  }

  function collectText(root, found) {
    if (root.nodeType === Node.TEXT_NODE) {
      if (hasLetter.test(root.data)) found.push(root);
      return;
    }
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode(node) {
        if (node.nodeType === Node.ELEMENT_NODE) return isSkippedElement(node) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP;
        return hasLetter.test(node.data) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
      },
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode()) found.push(node);
  }

  function enqueue(nodes) {
    let added = 0;
    for (const node of nodes) {
      if (state.queued.has(node) || state.byNode.has(node)) continue;
      state.queued.add(node);
      state.queue.push(node);
      added++;
    }
    return added;
  }

  function forget(item) {
    if (item.status === 'translated') state.translated--;
    if (item.status === 'failed') state.failed--;
    state.items.delete(item.identifier);
    state.byNode.delete(item.node);
  }

  function notifyAdded() {
    if (state.notified) return;
    state.notified = true;
    try {
      window.webkit.messageHandlers.talvoTranslation.postMessage('added');
    } catch (error) {
      // Without the handler the run keeps asking on its own.
    }
  }

  function observe(mutations) {
    const found = [];
    for (const mutation of mutations) {
      if (mutation.type === 'characterData') {
        const node = mutation.target;
        const item = state.byNode.get(node);
        if (item) {
          const ours = item.status === 'translated' ? item.shown : item.original;
          if (node.data === ours) continue;
          forget(item); // the page wrote new text into it
        }
        if (node.isConnected && node.parentElement && !isInsideSkipped(node.parentElement)) collectText(node, found);
        continue;
      }
      for (const node of mutation.addedNodes) {
        if (!node.isConnected) continue;
        const parent = node.nodeType === Node.TEXT_NODE ? node.parentElement : node;
        if (!parent || parent.nodeType !== Node.ELEMENT_NODE || isInsideSkipped(parent)) continue;
        collectText(node, found);
      }
    }
    if (enqueue(found) > 0) notifyAdded();
  }

  function begin() {
    if (!document.body) return false;
    if (state.observer || state.items.size > 0 || state.inserted.length > 0) clear();
    collectText(document.body, state.queue);
    for (const node of state.queue) state.queued.add(node);
    state.observer = new MutationObserver(observe);
    state.observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    return true;
  }

  function nextBatch(maximumCount) {
    state.notified = false;
    const items = [];
    while (items.length < maximumCount && state.head < state.queue.length) {
      const node = state.queue[state.head++];
      state.queued.delete(node);
      if (!node.isConnected || state.byNode.has(node) || !hasLetter.test(node.data)) continue;
      const data = node.data;
      const lead = data.match(/^\s*/)[0];
      const trail = data.slice(lead.length).match(/\s*$/)[0];
      const item = {
        identifier: String(state.nextID++), node, original: data, lead, trail,
        text: data.slice(lead.length, data.length - trail.length), status: 'handed', shown: null,
      };
      state.items.set(item.identifier, item);
      state.byNode.set(node, item);
      items.push({ identifier: item.identifier, text: item.text });
    }
    if (state.head > 4096 && state.head * 2 > state.queue.length) {
      state.queue = state.queue.slice(state.head);
      state.head = 0;
    }
    const stillLoading = document.readyState === 'loading' ? 1 : 0;
    return {
      items,
      pendingCount: state.queue.length - state.head + state.failed + stillLoading,
      translatedCount: state.translated,
    };
  }

  function apply(replacements) {
    let applied = 0;
    for (const replacement of replacements) {
      const item = state.items.get(String(replacement.identifier));
      if (!item || item.status !== 'handed' || item.text !== replacement.text) continue;
      if (typeof replacement.translation !== 'string') continue;
      if (!item.node.isConnected || item.node.data !== item.original) {
        forget(item);
        continue;
      }
      item.shown = item.lead + replacement.translation + item.trail;
      item.node.data = item.shown;
      item.status = 'translated';
      state.translated++;
      applied++;
    }
    return applied;
  }

  function release(identifiers) {
    for (const identifier of identifiers) {
      const item = state.items.get(String(identifier));
      if (!item || item.status !== 'handed') continue;
      item.status = 'failed';
      state.failed++;
    }
    return 0;
  }

  function clear() {
    if (state.observer) state.observer.disconnect();
    let restored = 0;
    for (const item of state.items.values()) {
      if (item.status === 'translated' && item.node.data === item.shown) {
        item.node.data = item.original;
        restored++;
      }
    }
    for (const element of state.inserted) element.remove();
    state = freshState();
    return restored;
  }

  function segments(maximumCount, maximumCharacters) {
    const chosen = [];
    let total = 0;
    if (document.body) {
      for (const element of document.body.querySelectorAll(paragraphSelector)) {
        if (chosen.length >= maximumCount) break;
        if (element.querySelector(paragraphSelector) || isInsideSkipped(element)) continue;
        if (element.getClientRects().length === 0) continue; // not shown
        const text = (element.innerText || '').trim();
        if (!hasLetter.test(text) || text.length > maximumCharacters) continue;
        if (total + text.length > maximumCharacters) break;
        total += text.length;
        chosen.push({ element, text });
      }
    }
    state.paragraphs = chosen;
    return chosen.map((entry) => entry.text);
  }

  const paragraphStyles = {
    none: {},
    dashedBorder: { border: '1px dashed currentColor', padding: '0.2em 0.4em' },
    verticalLine: { 'border-left': '3px solid currentColor', 'padding-left': '0.5em' },
    gray: { color: '#777777' },
    bold: { 'font-weight': 'bold' },
  };

  function applyParagraphs(translations, languageCode, styleName) {
    const style = paragraphStyles[styleName] || {};
    let marked = 0;
    state.paragraphs.forEach((entry, index) => {
      const translation = translations[index];
      if (typeof translation !== 'string' || translation.trim() === '') return;
      if (!entry.element.isConnected || (entry.element.innerText || '').trim() !== entry.text) return;
      const line = document.createElement('span');
      line.setAttribute(marker, 'paragraph');
      line.lang = languageCode;
      line.textContent = translation;
      line.style.setProperty('display', 'block', 'important');
      line.style.setProperty('margin-top', '0.3em');
      for (const [property, value] of Object.entries(style)) line.style.setProperty(property, value, 'important');
      entry.element.appendChild(line);
      state.inserted.push(line);
      marked++;
    });
    return marked;
  }

  function parsed(text, fallback) {
    try {
      const value = JSON.parse(text);
      return Array.isArray(value) ? value : fallback;
    } catch (error) {
      return fallback;
    }
  }

  return (action, maximumCount, maximumCharacters, payload, languageCode, style) => {
    switch (action) {
      case 'clear': return clear();
      case 'begin': return begin();
      case 'batch': return nextBatch(Math.max(0, maximumCount | 0));
      case 'apply': return apply(parsed(payload, []));
      case 'release': return release(parsed(payload, []));
      case 'segments': return segments(Math.max(0, maximumCount | 0), Math.max(0, maximumCharacters | 0));
      case 'applyParagraphs': return applyParagraphs(parsed(payload, []), String(languageCode), String(style));
    }
    return null;
  };
})();
return globalThis.__talvoTranslate(action, maximumCount, maximumCharacters, payload, languageCode, style);
