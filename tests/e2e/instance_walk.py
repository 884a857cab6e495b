#!/usr/bin/env python3
"""One program per data folder, and a stop signal that quits as Ctrl+Q does.

- A second program started on the same data folder from another D-Bus
  session (where it cannot hand its request to the running one) says the
  folder is in use and by which process, ends with status 1 and touches none
  of the folder's files. Killed, the first leaves nothing that blocks the next.
- SIGTERM, SIGINT and SIGHUP end the program with status 0 through the quit
  path: the page open at the signal comes back at the next start.

Usage: instance_walk.py <path to the TalvoBrowser program>
"""
import os
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from everyday_browsing import (STEP_TIMEOUT, Browser, Failure, Site, program_argument, run_checks, screenshot,  # noqa: E402
                               wait_until, xdotool)


def folder_state(home):
    """Every file under the data folder with its bytes and modification time."""
    state = {}
    for folder, _, files in os.walk(home):
        for name in files:
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as file:
                    state[path] = (file.read(), os.stat(path).st_mtime_ns)
            except OSError:
                state[path] = None
    return state


def check_second_program_is_refused(program, environment):
    home = tempfile.mkdtemp(prefix="talvo-e2e-instance-")
    first = Browser(program, home, dict(environment, TALVO_HOME=home))
    try:
        first.start()
        first.wait_for_first_frame()
        # The first program's own writes after its first frame end before the files are compared.
        seen = [folder_state(home)]

        def settled():
            now = folder_state(home)
            same = now == seen[0]
            seen[0] = now
            time.sleep(0.5)
            return same
        wait_until("the first program's files to settle", settled)
        before = seen[0]
        second = subprocess.Popen(["dbus-run-session", "--", program], env=dict(environment, TALVO_HOME=home),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            def alert_window():
                pid = second_pid(second)
                if pid < 0:
                    return None
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                                       text=True).stdout.split()
                return found or None
            alert = wait_until("the second program's notice", alert_window)
            screenshot("folder-in-use")
            xdotool("windowactivate", "--sync", alert[0])
            xdotool("key", "--window", alert[0], "Return")
            code = second.wait(timeout=STEP_TIMEOUT)
        finally:
            if second.poll() is None:
                second.kill()
        said = second.stdout.read()
        if code != 1:
            raise Failure(f"the second program ended with {code}: {said}")
        if f"in use by process {first.process.pid}" not in said:
            raise Failure(f"the second program did not name the first: {said}")
        if folder_state(home) != before:
            raise Failure("the second program changed the data folder's files")
        # Killed, the first leaves its lock file behind; the next start is not refused.
        first.kill()
        first.start()
        first.wait_for_first_frame()
        first.quit()
    finally:
        first.kill()
        shutil.rmtree(home, ignore_errors=True)


def second_pid(session):
    """The browser under a dbus-run-session: the session's child named like the program."""
    children = subprocess.run(["pgrep", "-P", str(session.pid)], capture_output=True, text=True).stdout.split()
    for child in children:
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().strip().startswith("TalvoBrowser"):
                    return int(child)
        except OSError:
            continue
    if session.poll() is not None:
        raise Failure(f"the second program ended at once: {session.stdout.read()}")
    return -1


def check_stop_signal_quits_like_ctrl_q(program, environment, base, stop):
    home = tempfile.mkdtemp(prefix="talvo-e2e-signal-")
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    try:
        browser.start(base + "/alpha")
        browser.wait_for_first_frame()
        browser.wait_for_title("Alpha")
        browser.process.send_signal(stop)
        try:
            code = browser.process.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the browser did not quit on {stop.name}") from None
        if code != 0:
            raise Failure(f"the browser ended with {code} on {stop.name}: {browser.messages()}")
        if "stop signal: quitting" not in browser.messages():
            raise Failure(f"the quit path did not run on {stop.name}")
        browser.start()
        browser.wait_for_first_frame()
        browser.wait_for_title("Alpha")
        browser.quit()
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)


def main():
    program = program_argument(__doc__)
    if not program:
        return 2
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Site)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en", NO_AT_BRIDGE="1",
                       GDK_BACKEND="x11", G_MESSAGES_DEBUG="Talvo-App")
    checks = [("a second program on the folder", lambda: check_second_program_is_refused(program, environment))]
    for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        checks.append((f"{stop.name} quits like Ctrl+Q",
                       lambda stop=stop: check_stop_signal_quits_like_ctrl_q(program, environment, base, stop)))
    return run_checks(checks, server)


if __name__ == "__main__":
    sys.exit(main())
