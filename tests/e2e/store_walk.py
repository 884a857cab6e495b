#!/usr/bin/env python3
"""The real program on a data folder that refuses writes: its own small tmpfs,
filled to the last byte or made read-only while the browser runs. Nothing
said saved may be lost once space comes back, a refused write must be told
(the program's log names what and why), and a damaged store found at start is
set aside and told.

Needs the right to mount a tmpfs (exits 77, skipped, without it).
Usage: store_walk.py <path to the TalvoBrowser program>
"""
import json
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from everyday_browsing import Browser, Failure, Site, program_argument, screenshot, wait_until  # noqa: E402

SKIPPED = 77
SIZE = "size=8m"


class Disk:
    """A tmpfs of its own for TALVO_HOME."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="talvo-e2e-disk-")
        self.mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", SIZE, "tmpfs", self.path],
                                      capture_output=True).returncode == 0
        self.filler = os.path.join(self.path, ".filler")

    def fill(self):
        with open(self.filler, "ab", buffering=0) as out:
            size = 1 << 16
            while size:
                try:
                    while True:
                        out.write(b"x" * size)
                except OSError:
                    size //= 2

    def read_only(self, on):
        # The engine's helper processes end a moment after the browser that
        # quit; until they do, their open files keep the disk from turning
        # read-only.
        mode = "ro" if on else "rw"
        command = ["mount", "-o", f"remount,{mode},{SIZE}", self.path]
        try:
            wait_until(f"the disk to turn {mode}", lambda: subprocess.run(command, capture_output=True).returncode == 0)
        except Failure as failure:
            raise Failure(f"{failure}; files still open on it: {', '.join(self.open_files()) or 'none'}") from None

    def open_files(self):
        """What processes hold open on the disk, as "pid:path"."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            for kind in ("fd", "map_files"):
                try:
                    entries = os.listdir(f"/proc/{pid}/{kind}")
                except OSError:
                    continue
                for entry in entries:
                    try:
                        target = os.readlink(f"/proc/{pid}/{kind}/{entry}")
                    except OSError:
                        continue
                    if target.startswith(self.path + os.sep):
                        found.append(f"{pid}:{target}")
        return sorted(set(found))

    def give_space_back(self):
        self.read_only(False)
        if os.path.exists(self.filler):
            os.remove(self.filler)

    def close(self):
        if self.mounted:
            subprocess.run(["umount", "-l", self.path], capture_output=True)
        shutil.rmtree(self.path, ignore_errors=True)


def library(home):
    path = os.path.join(home, "data", "Library", "library-v1.json")
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def urls(entries):
    return {entry.get("url", "") for entry in entries}


def wait_for_log(browser, lines, text):
    wait_until(f"the log to say {text!r}", lambda: any(text in line for line in lines))


def check_refused_writes_are_told_and_kept(program, environment, base, disk):
    browser = Browser(program, disk.path, dict(environment, TALVO_HOME=disk.path))
    log = []
    try:
        browser.start()
        browser.collect_into(log)
        browser.open_address(base + "/alpha")
        browser.wait_for_title("Alpha")

        # Full disk: the bookmark is refused and told, never called saved.
        disk.fill()
        browser.keys("ctrl+d")
        wait_for_log(browser, log, "stored data bookmarks could not be written: diskFull")
        screenshot("store-full-disk-bookmark")
        browser.open_address(base + "/bravo")
        browser.wait_for_title("Bravo")
        wait_for_log(browser, log, "stored data history could not be written: diskFull")

        # Space comes back only at quit: the last try writes what was kept.
        disk.give_space_back()
        browser.quit()
        stored = library(disk.path)
        if base + "/alpha" not in urls(stored.get("bookmarks", [])):
            raise Failure("the bookmark made on the full disk is lost")
        if base + "/bravo" not in urls(stored.get("history", [])):
            raise Failure("the page visited on the full disk is missing from the history")

        # Started on a read-only disk (a running program keeps files open, so
        # the disk cannot turn read-only under it): told, and written by the
        # last try at quit once writable again.
        disk.read_only(True)
        browser.start()
        browser.collect_into(log)
        browser.wait_for_title("Bravo")
        browser.keys("ctrl+d")
        wait_for_log(browser, log, "stored data bookmarks could not be written: readOnly")
        screenshot("store-read-only-bookmark")
        disk.read_only(False)
        browser.quit()
        if base + "/bravo" not in urls(library(disk.path).get("bookmarks", [])):
            raise Failure("the bookmark made on the read-only disk is lost")
    finally:
        browser.kill()


def check_quit_without_what_a_full_disk_refused(program, environment, base, disk):
    """The first Ctrl+Q is held and says what is unsaved; the second quits, cleanly (status 0)."""
    browser = Browser(program, disk.path, dict(environment, TALVO_HOME=disk.path))
    log = []
    try:
        browser.start()
        browser.collect_into(log)
        browser.open_address(base + "/charlie")
        browser.wait_for_title("Charlie")
        disk.fill()
        browser.keys("ctrl+d")
        wait_for_log(browser, log, "stored data bookmarks could not be written: diskFull")
        browser.keys("ctrl+q")
        wait_for_log(browser, log, "could still not be written at quit: diskFull")
        if browser.process.poll() is not None:
            raise Failure("the first Ctrl+Q with unsaved data was not held")
        browser.quit()
    finally:
        browser.kill()
        disk.give_space_back()


def check_damaged_store_is_told_at_start(program, environment, disk):
    folder = os.path.join(disk.path, "data", "Library")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "library-v1.json"), "w", encoding="utf-8") as file:
        file.write('{"bookmarks": [{"title": "cut sho')
    browser = Browser(program, disk.path, dict(environment, TALVO_HOME=disk.path))
    log = []
    try:
        browser.start()
        browser.collect_into(log)
        wait_for_log(browser, log, "stored data bookmarks set aside as")
        time.sleep(0.5)
        screenshot("store-set-aside-at-start")
        browser.quit()
    finally:
        browser.kill()
    if not any(name.startswith("library-v1.json.unreadable-") for name in os.listdir(folder)):
        raise Failure("the damaged library was not kept aside")


def main():
    program = program_argument(__doc__)
    if not program:
        return 2
    disk = Disk()
    if not disk.mounted:
        print("cannot mount a tmpfs here: skipped")
        disk.close()
        return SKIPPED

    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Site)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en", NO_AT_BRIDGE="1",
                       GDK_BACKEND="x11")
    checks = [
        ("refused writes are told and kept", lambda: check_refused_writes_are_told_and_kept(program, environment,
                                                                                           base, disk)),
        ("a second Ctrl+Q quits without what a full disk refused",
         lambda: check_quit_without_what_a_full_disk_refused(program, environment, base, disk)),
        ("a damaged store is told at start", lambda: check_damaged_store_is_told_at_start(program, environment, disk)),
    ]
    failed = 0
    try:
        for name, check in checks:
            try:
                check()
                print(f"PASS {name}")
            except Failure as failure:
                screenshot(f"failed-{name.replace(' ', '-')}")
                print(f"FAIL {name}: {failure}")
                failed += 1
    finally:
        server.shutdown()
        disk.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
