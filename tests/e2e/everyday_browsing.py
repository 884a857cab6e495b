#!/usr/bin/env python3
"""Drives the real browser as a person would: real key presses through the X
server (xdotool), a loopback web site, the dark GTK theme and a fresh profile.

Run it on a display of its own (the CTest entry wraps it in tests/support/own-display.sh), so
no other suite's window takes the keys. Screenshots of each step go to
$TALVO_E2E_SHOTS when that is set and ImageMagick's `import` is installed.

Usage: everyday_browsing.py <path to the TalvoBrowser program>
"""
import contextlib
import http.server
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

STEP_TIMEOUT = 30.0
SUFFIX = " — TalvoBrowser"

PAGES = {
    "/alpha": "Alpha",
    "/bravo": "Bravo",
    "/charlie": "Charlie",
}


class Site(http.server.BaseHTTPRequestHandler):
    requests = {}
    lock = threading.Lock()

    def do_GET(self):
        path = self.path.split("?")[0]
        with Site.lock:
            Site.requests[path] = Site.requests.get(path, 0) + 1
        title = PAGES.get(path)
        if title is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = (f"<!doctype html><html><head><meta charset='utf-8'><title>{title}</title></head>"
                f"<body><h1>{title}</h1>" + "<p>match here and match there</p>" * 6 +
                "</body></html>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def request_count(path):
    with Site.lock:
        return Site.requests.get(path, 0)


class Failure(Exception):
    pass


def wait_until(what, predicate, timeout=STEP_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}")


def tool(*command, timeout=STEP_TIMEOUT, text=True, env=None):
    """What a helper program printed; a program that hangs (xdotool's --sync waiting for a window that never
    answers) ends the walk with a message naming what it waited for."""
    try:
        return subprocess.run(list(command), capture_output=True, text=text, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        raise Failure(f"timed out after {timeout:.0f} s waiting for `{' '.join(command)}`") from None


def xdotool(*args):
    return tool("xdotool", *args).stdout.strip()


def is_popup(window):
    info = tool("xwininfo", "-id", window).stdout
    return "Override Redirect State: yes" in info


class Browser:
    def __init__(self, program, home, environment):
        self.program = program
        self.home = home
        self.environment = environment
        self.process = None
        self.window = None

    def start(self, *arguments):
        # GLib writes debug messages to the output and warnings to the error output: both are read.
        self.process = subprocess.Popen([self.program, *arguments], env=self.environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # Read as it comes: a pipe nobody reads fills up and stops the program mid-walk.
        self.output, self.sinks, self.output_lock = [], [], threading.Lock()
        threading.Thread(target=self._drain, args=(self.process.stdout,), daemon=True).start()
        self.window = wait_until("the browser window", self._find_window)
        xdotool("windowfocus", "--sync", self.window)
        time.sleep(0.5)

    def _find_window(self):
        if self.process.poll() is not None:
            raise Failure(f"the browser exited early ({self.process.returncode}): {self.messages()}")
        windows = self.windows()
        return windows[0] if windows else None

    def _drain(self, stream):
        for line in stream:
            with self.output_lock:
                self.output.append(line)
                for sink in self.sinks:
                    sink.append(line)

    def collect_into(self, lines):
        """Adds what the program wrote so far, and from now on, to `lines`."""
        with self.output_lock:
            lines.extend(self.output)
            self.sinks.append(lines)

    def messages(self):
        """The end of what the program wrote."""
        time.sleep(0.2)  # the last lines of a program that just ended
        with self.output_lock:
            return "".join(self.output)[-2000:]

    def windows(self):
        """The program's visible windows, without its tooltips and menus (override-redirect popups that carry
        the program's name too)."""
        found = xdotool("search", "--onlyvisible", "--pid", str(self.process.pid), "--name", "TalvoBrowser").split()
        return [window for window in found if not is_popup(window)]

    def title(self):
        return xdotool("getwindowname", self.window)

    def wait_for_first_frame(self):
        """Waits until the window has drawn itself (the program logs it at debug level with
        G_MESSAGES_DEBUG=Talvo-App): a person presses keys at a window they see. Keys sent to a window
        mapped but not drawn yet, on a busy machine, may reach no command."""
        def drawn():
            with self.output_lock:
                return any("Window first frame at" in line for line in self.output)
        wait_until("the window's first frame", drawn)

    def wait_for_title(self, page_title):
        expected = page_title + SUFFIX if page_title else "TalvoBrowser"
        try:
            wait_until(f"window title {expected!r}", lambda: self.title() == expected)
        except Failure:
            raise Failure(f"window title is {self.title()!r}, expected {expected!r}")

    def keys(self, *chords):
        xdotool("windowfocus", "--sync", self.window)
        for chord in chords:
            xdotool("key", "--clearmodifiers", chord)
            time.sleep(0.15)

    def type(self, text, delay_ms=20):
        xdotool("type", "--delay", str(delay_ms), text)

    def open_address(self, url):
        self.keys("ctrl+l")
        time.sleep(0.3)
        self.keys("ctrl+a")
        self.type(url)
        self.keys("Return")

    def quit(self):
        self.keys("ctrl+q")
        try:
            code = self.process.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure("the browser did not quit on Ctrl+Q")
        if code != 0:
            raise Failure(f"the browser exited with {code}: {self.messages()}")

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def stored_sessions(home):
    """The text of the windows' stored sessions, as it is on disk."""
    try:
        with open(os.path.join(home, "data", "SceneSessions", "scene-sessions-v1.json"), encoding="utf-8") as file:
            return file.read()
    except OSError:
        return ""


def screenshot(name):
    folder = os.environ.get("TALVO_E2E_SHOTS")
    if folder and shutil.which("import"):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(folder, f"{name}.png")], capture_output=True)


def check_store_fifo_does_not_hang(program, environment):
    """A FIFO where the defaults file belongs must not stop the window from coming up."""
    home = tempfile.mkdtemp(prefix="talvo-e2e-fifo-")
    try:
        os.makedirs(os.path.join(home, "config"))
        fifo = os.path.join(home, "config", "defaults.json")
        os.mkfifo(fifo)
        browser = Browser(program, home, dict(environment, TALVO_HOME=home))
        try:
            browser.start()
            screenshot("fifo-start")
            browser.quit()
        finally:
            browser.kill()
        # Moved aside or left in place, but never written through or replaced.
        folder = os.path.dirname(fifo)
        if not any(stat_is_fifo(os.path.join(folder, name)) for name in os.listdir(folder)):
            raise Failure("the FIFO at the defaults path is gone")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def stat_is_fifo(path):
    import stat
    return stat.S_ISFIFO(os.lstat(path).st_mode)


def check_everyday_browsing(program, environment, base):
    home = tempfile.mkdtemp(prefix="talvo-e2e-")
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    try:
        browser.start()
        browser.open_address(base + "/alpha")
        browser.wait_for_title("Alpha")
        screenshot("alpha")

        # A new tab opens with the caret in the address field.
        browser.keys("ctrl+t")
        time.sleep(0.5)
        browser.type(base + "/bravo")
        browser.keys("Return")
        browser.wait_for_title("Bravo")

        browser.open_address(base + "/charlie")
        browser.wait_for_title("Charlie")

        browser.keys("alt+Left")
        browser.wait_for_title("Bravo")
        browser.keys("alt+Right")
        browser.wait_for_title("Charlie")

        for chord in ("F5", "ctrl+r"):
            before = request_count("/charlie")
            browser.keys(chord)
            wait_until(f"{chord} to reload the page", lambda: request_count("/charlie") > before)
            browser.wait_for_title("Charlie")

        # Two tabs: each neighbour key reaches the other one.
        for chord, title in (("ctrl+Tab", "Alpha"), ("ctrl+shift+Tab", "Charlie"),
                             ("ctrl+Page_Up", "Alpha"), ("ctrl+Page_Down", "Charlie")):
            browser.keys(chord)
            browser.wait_for_title(title)

        # Find in page with fast typing, then away again.
        browser.keys("ctrl+f")
        time.sleep(0.3)
        browser.type("match", delay_ms=5)
        time.sleep(0.5)
        browser.keys("Return", "shift+Return")
        screenshot("find")
        browser.keys("Escape")

        # Closing the shown tab shows its neighbour, and the title says so.
        browser.keys("ctrl+w")
        browser.wait_for_title("Alpha")
        screenshot("after-close")
        browser.quit()

        # The window and its tab come back after a restart.
        browser.start()
        browser.wait_for_first_frame()
        browser.wait_for_title("Alpha")

        # Killed after a step forward: the tab comes back with its Back and Forward. The session is
        # written off the main thread as the page's title comes in; the kill follows its landing.
        browser.open_address(base + "/bravo")
        browser.wait_for_title("Bravo")
        wait_until("the step stored", lambda: "Bravo" in stored_sessions(home))
        browser.kill()
        browser.start()
        browser.wait_for_first_frame()
        browser.wait_for_title("Bravo")
        browser.keys("alt+Left")
        try:
            browser.wait_for_title("Alpha")
        except Failure as failure:
            # Tells a lost key press from a lost history: a second press shows which it was.
            screenshot("restored-back-without-effect")
            browser.keys("alt+Left")
            try:
                browser.wait_for_title("Alpha")
                second = "went back"
            except Failure:
                second = "did nothing either"
            raise Failure(f"after Back on the restored tab, {failure}; a second press {second}") from None
        browser.keys("alt+Right")
        browser.wait_for_title("Bravo")
        browser.quit()
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)


def check_address_at_start_survives_a_kill(program, environment, base):
    """Started with an address and killed once its window has drawn: the next start shows that page."""
    home = tempfile.mkdtemp(prefix="talvo-e2e-kill-")
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    try:
        browser.start(base + "/alpha")
        browser.wait_for_first_frame()
        browser.kill()
        browser.start()
        browser.wait_for_first_frame()
        browser.wait_for_title("Alpha")
        browser.quit()
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)


def step(what):
    """Said as it starts: a walk stopped from outside still shows where it waited."""
    print(f"- {what}", flush=True)


@contextlib.contextmanager
def browser_in_new_home(program, environment, prefix):
    """A Browser on a data folder of its own; killed and its folder removed at the end."""
    home = tempfile.mkdtemp(prefix=prefix)
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    try:
        yield browser, home
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)


def serve_on_loopback(handler):
    """A threaded HTTP server on a free port of 127.0.0.1, serving until shut down."""
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def walk_environment():
    """The environment a walk starts the program in: English, X11, the app's debug lines."""
    return dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en", NO_AT_BRIDGE="1",
                GDK_BACKEND="x11", G_MESSAGES_DEBUG="Talvo-App")


def program_argument(usage):
    """The program named on the command line, or None (after saying why) when
    it is missing or there is no X display to run it on."""
    if len(sys.argv) != 2:
        print(usage)
        return None
    if not os.environ.get("DISPLAY"):
        print("needs an X display (run under tests/support/own-display.sh)")
        return None
    return os.path.abspath(sys.argv[1])


def run_checks(checks, server):
    """Runs each named check, a screenshot of each failure; the walk's exit status."""
    passed = failed = 0
    for name, check in checks:
        try:
            check()
            print(f"PASS {name}")
            passed += 1
        except Failure as failure:
            screenshot(f"failed-{name.replace(' ', '-')}")
            print(f"FAIL {name}: {failure}")
            failed += 1
    server.shutdown()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    program = program_argument(__doc__)
    if not program:
        return 2

    server = serve_on_loopback(Site)
    base = f"http://127.0.0.1:{server.server_address[1]}"

    environment = dict(walk_environment(), GTK_THEME="Adwaita:dark")
    checks = [
        ("store path holding a FIFO", lambda: check_store_fifo_does_not_hang(program, environment)),
        ("everyday browsing with real keys", lambda: check_everyday_browsing(program, environment, base)),
        ("address at start kept through a kill", lambda: check_address_at_start_survives_a_kill(program, environment,
                                                                                                base)),
    ]
    return run_checks(checks, server)


if __name__ == "__main__":
    sys.exit(main())
