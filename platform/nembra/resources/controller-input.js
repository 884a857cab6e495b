// On-screen controller input, in our own script world of every frame. Page
// scripts cannot see this code nor post to its message handler. The frame
// keeps one request open to the browser; each answer carries the commands
// for this frame (JSON text made by the browser), then the frame asks again.
// Key events reach the page as DOM KeyboardEvents only.
(() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.talvoController;
  if (!channel) return;

  const probeField = "talvoControllerProbe";
  const isTop = window === window.top;
  const frameKey = (() => {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  })();

  let session = null;
  let waiting = false; // one request open at a time
  let gone = false; // the document was hidden for another (or for the cache)
  let legacyKeyCode = false;
  const held = new Map(); // code -> the keydown's init values

  const legacyCodes = {
    Space: 32, Enter: 13, Escape: 27, Tab: 9,
    ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40,
    ShiftLeft: 16, ShiftRight: 16, ControlLeft: 17, ControlRight: 17,
    AltLeft: 18, AltRight: 18, MetaLeft: 91, MetaRight: 93,
  };
  const legacyCode = (code) => {
    if (/^Key[A-Z]$/.test(code)) return code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
    return legacyCodes[code] || 0;
  };

  const post = (message) => channel.postMessage(JSON.stringify(message));

  // The element that takes keys: the focused one, else the body.
  const keyTarget = () => {
    const active = document.activeElement;
    if (active && active !== document.body) return active;
    return document.body || document.documentElement || document;
  };

  const dispatch = (type, init) => {
    keyTarget().dispatchEvent(new KeyboardEvent(type, init));
  };

  const keyInit = (event) => {
    const init = {
      key: String(event.key), code: String(event.code), location: Number(event.location) || 0,
      shiftKey: (event.modifiers & 1) !== 0, ctrlKey: (event.modifiers & 2) !== 0,
      altKey: (event.modifiers & 4) !== 0, metaKey: (event.modifiers & 8) !== 0,
      bubbles: true, cancelable: true, composed: true, view: window,
    };
    if (legacyKeyCode) {
      const code = legacyCode(init.code);
      init.keyCode = code;
      init.which = code;
    }
    return init;
  };

  const releaseHeld = () => {
    const keys = Array.from(held.values());
    held.clear();
    for (const init of keys.reverse()) dispatch("keyup", init);
  };

  const endSession = (reason) => {
    if (session === null) return;
    session = null;
    releaseHeld();
    if (reason) post({kind: "release", frame: frameKey, reason});
  };

  // Hands a probe to the frame that holds the focus, one level at a time.
  const forwardProbe = (token) => {
    const active = document.activeElement;
    if (active && (active.tagName === "IFRAME" || active.tagName === "FRAME") && active.contentWindow) {
      active.contentWindow.postMessage({[probeField]: token}, "*");
      return;
    }
    post({kind: "probe", frame: frameKey, token});
  };

  const run = (command) => {
    if (typeof command.probe === "string") {
      forwardProbe(command.probe);
    } else if (command.begin && typeof command.begin.session === "string") {
      releaseHeld();
      session = command.begin.session;
      legacyKeyCode = command.begin.legacyKeyCode === true;
      post({kind: "ready", frame: frameKey, session});
    } else if (Array.isArray(command.keys)) {
      if (session === null || command.session !== session) return;
      for (const event of command.keys) {
        const init = keyInit(event);
        if (event.isDown) {
          held.set(init.code, init);
          dispatch("keydown", init);
        } else {
          held.delete(init.code);
          dispatch("keyup", init);
        }
      }
    } else if (typeof command.release === "string") {
      endSession(null);
    } else if (command.reset === true) {
      endSession(null);
    }
  };

  const wait = () => {
    if (waiting || gone) return;
    waiting = true;
    post({kind: "wait", frame: frameKey, top: isTop}).then((answer) => {
      waiting = false;
      if (typeof answer !== "string") return; // the browser let this document go
      try {
        const commands = JSON.parse(answer);
        if (Array.isArray(commands)) for (const command of commands) if (command && typeof command === "object") run(command);
      } catch (error) {
        post({kind: "failed", frame: frameKey, message: String(error && error.message || error).slice(0, 200)});
      }
      wait();
    }, () => {
      waiting = false;
    });
  };

  window.addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== window.parent || !data || typeof data !== "object" || typeof data[probeField] !== "string") return;
    forwardProbe(data[probeField]);
  }, true);
  window.addEventListener("blur", (event) => {
    if (event.target === window) endSession("blur");
  }, true);
  window.addEventListener("focus", (event) => {
    if (event.target === window && session === null) post({kind: "focus", frame: frameKey});
  }, true);
  window.addEventListener("pagehide", (event) => {
    if (event.target !== document && event.target !== window) return;
    gone = true;
    endSession(isTop ? "pagehide" : "frame-gone");
  }, true);
  window.addEventListener("pageshow", (event) => {
    if (!event.persisted || !gone) return;
    gone = false;
    wait();
  }, true);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") endSession("hidden-page");
  }, true);

  wait();
})();
