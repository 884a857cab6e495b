#!/usr/bin/env python3
"""A new user's walk through the real browser with real key presses (xdotool):
an http-only site typed without a scheme, a load that fails, a download
answered with Return, the desktop's usual keys, full screen, and a live
language switch after the toolbar editor was opened and closed. Loopback sites only, a fresh profile, the light theme.

Run it on a display of its own (the CTest entry wraps it in tests/support/own-display.sh).
Full screen needs a window manager: openbox is started when it is installed,
and the full-screen step is left out without one. Screenshots of each step go
to $TALVO_E2E_SHOTS when that is set and ImageMagick's `import` is installed.

Usage: browser_walk.py <path to the TalvoBrowser program>
"""
import json
import os
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from everyday_browsing import Browser, Failure, program_argument, Site, request_count, screenshot, wait_until, xdotool  # noqa: E402


DOWNLOAD = b"report " * 200


class WalkSite(Site):
    """The everyday site plus a file that the browser downloads."""

    def do_GET(self):
        if self.path.split("?")[0] != "/report.bin":
            return super().do_GET()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", "attachment; filename=report.bin")
        self.send_header("Content-Length", str(len(DOWNLOAD)))
        self.end_headers()
        self.wfile.write(DOWNLOAD)


def downloaded(home, name):
    for folder, _, files in os.walk(home):
        if name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as file:
                if file.read() == DOWNLOAD:
                    return path
    return None


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def library(home):
    path = os.path.join(home, "data", "Library", "library-v1.json")
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return {}


def urls_in(home, section):
    return [item.get("url") for item in library(home).get(section, [])]


def is_fullscreen(window):
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_FULLSCREEN" in state


def alive(browser):
    if browser.process.poll() is not None:
        raise Failure(f"the browser died ({browser.process.returncode}): {browser.messages()}")
    return True


def check_walk(program, environment, port, window_manager):
    home = tempfile.mkdtemp(prefix="talvo-walk-")
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    local = f"127.0.0.1:{port}"
    try:
        browser.start()
        xdotool("windowsize", browser.window, "1200", "850")

        # An http-only site typed without a scheme opens over plain http.
        browser.open_address(f"{local}/alpha")
        browser.wait_for_title("Alpha")
        if request_count("/alpha") < 1:
            raise Failure("the typed address never reached the plain http site")
        screenshot("walk-typed-http")

        # A load that fails names its own address in the title.
        browser.open_address(f"127.0.0.1:{closed_port()}/gone")
        browser.wait_for_title("127.0.0.1")
        screenshot("walk-failed-load")

        # F6 reaches the address field; Ctrl+D bookmarks what it loaded.
        browser.keys("F6")
        time.sleep(0.3)
        browser.keys("ctrl+a")
        browser.type(f"http://{local}/bravo")
        browser.keys("Return")
        browser.wait_for_title("Bravo")
        browser.keys("ctrl+d")
        wait_until("the bookmark of Ctrl+D", lambda: f"http://{local}/bravo" in urls_in(home, "bookmarks"))

        # Return answers the download question with yes.
        browser.open_address(f"{local}/report.bin")
        time.sleep(1.0)
        screenshot("walk-download-question")
        browser.keys("Return")
        wait_until("the file the download sheet was confirmed for", lambda: downloaded(home, "report.bin"))
        browser.keys("Escape")
        time.sleep(0.3)
        browser.open_address(f"http://{local}/bravo")
        browser.wait_for_title("Bravo")

        # The library's keys open their sections (and Escape closes them).
        for chord in ("ctrl+h", "ctrl+j", "ctrl+y"):
            browser.keys(chord)
            time.sleep(0.5)
            screenshot(f"walk-{chord.replace('+', '-')}")
            browser.keys("Escape")
            time.sleep(0.3)

        # A private tab from Ctrl+Shift+N leaves no history.
        browser.keys("ctrl+shift+n")
        time.sleep(0.8)
        browser.type(f"http://{local}/charlie")
        browser.keys("Return")
        browser.wait_for_title("Charlie")
        time.sleep(0.5)
        if f"http://{local}/charlie" in urls_in(home, "history"):
            raise Failure("a private tab's page went into the history")
        browser.keys("ctrl+w")
        browser.wait_for_title("Bravo")

        # Alt+Home goes to the home page.
        browser.keys("alt+Home")
        wait_until("the home page", lambda: browser.title() != "Bravo — TalvoBrowser")

        if window_manager:
            browser.keys("F11")
            wait_until("full screen", lambda: is_fullscreen(browser.window))
            screenshot("walk-fullscreen")
            browser.keys("F11")
            wait_until("the window back from full screen", lambda: not is_fullscreen(browser.window))

        # The toolbar editor, opened from the View menu and left with its back button.
        browser.keys("alt+v")
        time.sleep(0.6)
        browser.keys("End", "Up", "Up", "Return")
        time.sleep(1.0)
        screenshot("walk-toolbar-editor")
        browser.keys("Tab", "Return")
        time.sleep(0.8)

        # Then the language, live, twice: Settings (Ctrl+,), its Language row, a choice.
        for downs, name in ((2, "zh-Hans"), (0, "en")):
            browser.keys("ctrl+comma")
            time.sleep(0.8)
            browser.keys(*(["Tab"] * 7), "Return")
            time.sleep(0.8)
            browser.keys("Tab", *(["Down"] * downs), "Return")
            time.sleep(1.0)
            alive(browser)
            screenshot(f"walk-language-{name}")
            browser.keys("Escape")
            time.sleep(0.5)
        alive(browser)
        stored = {}
        try:
            with open(os.path.join(home, "config", "defaults.json"), encoding="utf-8") as file:
                stored = json.load(file)
        except (OSError, ValueError):
            pass
        if stored.get("talvo.app-language.tag.v1") != "en":
            raise Failure(f"the language switch did not happen: {stored.get('talvo.app-language.tag.v1')!r}")

        browser.quit()
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)


def main():
    program = program_argument(__doc__)
    if not program:
        return 2

    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), WalkSite)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()

    manager = None
    if shutil.which("openbox") and shutil.which("xprop"):
        manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    environment = dict(os.environ, GTK_THEME="Adwaita", LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en",
                       NO_AT_BRIDGE="1", GDK_BACKEND="x11")
    failed = False
    try:
        check_walk(program, environment, server.server_address[1], manager is not None)
        print("PASS browser walk")
    except Failure as failure:
        screenshot("failed-browser-walk")
        print(f"FAIL browser walk: {failure}")
        failed = True
    finally:
        server.shutdown()
        if manager:
            manager.terminate()
            manager.wait()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
