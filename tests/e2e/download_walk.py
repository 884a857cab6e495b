#!/usr/bin/env python3
"""A download through the real browser whose server goes away mid-file: the row
says why it failed, Retry while the server is still away says it cannot be
reached, and Retry once it is back continues the same row from the bytes
already on disk with a range request. One the person quits in the middle
of: it comes back paused over the bytes it had, and Resume finishes it. And
one fetched in five pieces, with a kill -9 of the program, a pause, a quit and
a pause between them: each piece continues exactly where the last one ended,
and the file arrives byte for byte. Real key presses and clicks (xdotool), a
loopback file server, a fresh profile, the light theme.

Run it on a display of its own (the CTest entry wraps it in tests/support/own-display.sh).
Screenshots of each step go to $TALVO_E2E_SHOTS when that is set and
ImageMagick's `import` is installed.

Usage: download_walk.py <path to the TalvoBrowser program>
"""
import http.server
import json
import os
import re
import socket
import socketserver
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from everyday_browsing import Browser, Failure, program_argument, screenshot, wait_until, xdotool  # noqa: E402

CONTENT = bytes((i * 131 + i // 509) & 0xFF for i in range(3 * 1024 * 1024))
FIVE_PIECES = bytes((i * 197 + i // 1021) & 0xFF for i in range(5 * 1024 * 1024))


class FileServer:
    """Serves one file on a fixed port; its first answer announces the whole
    file, sends a third and holds the rest until the server goes away."""

    def __init__(self, port=0):
        self.ranges = []
        self.going = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                asked = self.headers.get("Range")
                server.ranges.append(asked)
                start = int(re.match(r"bytes=(\d+)-", asked).group(1)) if asked else 0
                self.send_response(206 if asked else 200)
                if asked:
                    self.send_header("Content-Range", f"bytes {start}-{len(CONTENT) - 1}/{len(CONTENT)}")
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", "attachment; filename=walk.bin")
                self.send_header("Content-Length", str(len(CONTENT) - start))
                self.end_headers()
                if asked:
                    self.wfile.write(CONTENT[start:])
                    return
                self.wfile.write(CONTENT[: len(CONTENT) // 3])
                self.wfile.flush()
                server.going.wait(60)
                # Gone: the connection closes with the file unfinished.
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)

            def log_message(self, *args):
                pass

        socketserver.ThreadingTCPServer.allow_reuse_address = True
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        # A client that hangs up on a held answer is part of the walk, not an error to print.
        self.server.handle_error = lambda request, address: None
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.going.set()


def read_if_there(path):
    """The file's bytes, or none when it went between the listing and the reading: the engine and the
    browser rename and remove their files while the walk looks."""
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return b""


def bytes_on_disk(downloads):
    """The most bytes of walk.bin that one file in the folder holds (its partial file, the engine's work
    file or a second name kept for it); each must be the file's beginning."""
    most = 0
    for name in os.listdir(downloads) if os.path.isdir(downloads) else []:
        if not (name.startswith("walk.bin.part") or name.startswith(".kept-") or name.startswith(".paused-")):
            continue
        held = read_if_there(os.path.join(downloads, name))
        if held != CONTENT[: len(held)]:
            raise Failure(f"{name} is not the file's beginning")
        most = max(most, len(held))
    return most


def records(home):
    path = os.path.join(home, "data", "Downloads", "downloads-v1.json")
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file).get("downloads", [])
    except (OSError, ValueError):
        return []


def only_record(home):
    found = records(home)
    if len(found) != 1:
        raise Failure(f"expected one download row, found {len(found)}: {found}")
    return found[0]


def click_in_window(browser, x_fraction, y_offset_from_center=None, y=None):
    geometry = xdotool("getwindowgeometry", "--shell", browser.window)
    values = dict(line.split("=") for line in geometry.splitlines() if "=" in line)
    width, height = int(values["WIDTH"]), int(values["HEIGHT"])
    px = int(width * x_fraction)
    py = y if y is not None else height // 2 + y_offset_from_center
    xdotool("mousemove", "--window", browser.window, str(px), str(py))
    time.sleep(0.2)
    xdotool("click", "1")


def until_it_takes(what, act, done, attempts=5, wait=8):
    """Acts, then waits for its effect, and acts again while it has none: on a busy machine the question or
    list that the click is meant for may not be on screen yet, and a click beside them does nothing."""
    for _ in range(attempts):
        act()
        try:
            wait_until(what, done, timeout=wait)
            return
        except Failure:
            screenshot("click-without-effect")
    raise Failure(f"timed out waiting for {what}")


def check_download_retry(program, environment):
    home = tempfile.mkdtemp(prefix="talvo-download-walk-")
    files = FileServer()
    port = files.port
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    target = os.path.join(home, "Downloads", "walk.bin")
    # Until it is complete the file has a partial name; the engine writes beside it.
    partial = target + ".part"
    try:
        browser.start()
        xdotool("windowsize", browser.window, "1200", "850")
        time.sleep(0.5)
        browser.open_address(f"http://127.0.0.1:{port}/walk.bin")
        # The question before the file is written: Start Download, under the file's name.
        time.sleep(1.5)
        screenshot("download-question")
        until_it_takes("the file started", lambda: click_in_window(browser, 0.5, y_offset_from_center=107),
                       lambda: os.path.exists(partial + ".wkdownload"))
        wait_until("a third of the file on disk",
                   lambda: os.path.exists(partial + ".wkdownload")
                   and os.path.getsize(partial + ".wkdownload") >= len(CONTENT) // 3)
        if os.path.exists(target):
            raise Failure("an unfinished file has the final name")

        # The server goes away: the row fails, says why, and the bytes stay under the partial name.
        files.stop()
        wait_until("the row failed", lambda: records(home) and records(home)[0].get("status") == "failed")
        row = only_record(home)
        if not row.get("failureReason"):
            raise Failure(f"the failed row does not say why: {row}")
        kept = os.path.getsize(partial) if os.path.exists(partial) else 0
        if kept < len(CONTENT) // 3:
            raise Failure(f"the bytes that arrived were not kept ({kept}): {os.listdir(os.path.dirname(target))}")

        # The downloads list (Ctrl+Alt+J); Retry is the row's button at its right.
        browser.keys("ctrl+alt+j")
        time.sleep(1.0)
        screenshot("download-failed-row")
        until_it_takes("the retry failed again", lambda: click_in_window(browser, 1.0 - 150 / 1200, y=249),
                       lambda: only_record(home).get("status") == "failed"
                       and only_record(home).get("failureReason") == "cannotConnect")
        screenshot("download-unreachable-row")

        # Back again: Retry continues the same row from the kept bytes.
        files = FileServer(port)
        click_in_window(browser, 1.0 - 150 / 1200, y=249)
        wait_until("the row completed", lambda: only_record(home).get("status") == "completed")
        screenshot("download-completed-row")
        with open(target, "rb") as file:
            if file.read() != CONTENT:
                raise Failure("the continued file differs from the server's")
        if files.ranges != [f"bytes={kept}-"]:
            raise Failure(f"expected one range request from {kept}, the server saw {files.ranges}")
        if sorted(os.listdir(os.path.dirname(target))) != ["walk.bin"]:
            raise Failure(f"files left beside the download: {os.listdir(os.path.dirname(target))}")
        browser.quit()
    finally:
        browser.kill()
        files.stop()


def check_quit_mid_download(program, environment):
    home = tempfile.mkdtemp(prefix="talvo-download-quit-")
    files = FileServer()
    port = files.port
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    downloads = os.path.join(home, "Downloads")

    def partial():
        return bytes_on_disk(downloads) >= len(CONTENT) // 3

    try:
        browser.start()
        xdotool("windowsize", browser.window, "1200", "850")
        time.sleep(0.5)
        browser.open_address(f"http://127.0.0.1:{port}/walk.bin")
        time.sleep(1.5)
        until_it_takes("the file started", lambda: click_in_window(browser, 0.5, y_offset_from_center=107),
                       lambda: os.path.isdir(downloads) and any(name.startswith("walk") for name in os.listdir(downloads)))
        wait_until("a third of the file on disk", partial)
        browser.quit()

        row = only_record(home)
        if row.get("status") != "paused":
            raise Failure(f"the download was not kept as a paused one: {row}")
        kept = row.get("bytesDownloaded", 0)
        if kept < len(CONTENT) // 3 or bytes_on_disk(downloads) != kept:
            raise Failure(f"the bytes that arrived were not kept ({kept}, {bytes_on_disk(downloads)} on disk)")

        # The next start: the row says paused, and Resume continues it from the kept bytes.
        browser = Browser(program, home, dict(environment, TALVO_HOME=home))
        browser.start()
        xdotool("windowsize", browser.window, "1200", "850")
        # The restored tab shows what it showed before the file, not the file's address: nothing asks again.
        browser.keys("ctrl+alt+j")
        time.sleep(1.0)
        screenshot("download-paused-after-quit")
        # Once resumed, the same place holds Pause: it is pressed again only while the row still waits.
        until_it_takes("the row resumed", lambda: click_in_window(browser, 1.0 - 150 / 1200, y=249),
                       lambda: only_record(home).get("status") != "paused")
        wait_until("the row completed", lambda: only_record(home).get("status") == "completed")
        screenshot("download-resumed-after-quit")
        with open(os.path.join(downloads, "walk.bin"), "rb") as file:
            if file.read() != CONTENT:
                raise Failure("the resumed file differs from the server's")
        if files.ranges[-1] != f"bytes={kept}-":
            raise Failure(f"expected a range request from {kept}, the server saw {files.ranges}")
        if files.ranges.count(None) != 1:
            raise Failure(f"the file was asked for whole again after the restart: {files.ranges}")
        browser.quit()
    finally:
        browser.kill()
        files.stop()


class GatedServer:
    """Serves FIVE_PIECES on a fixed port, whole or from a range, but never past
    `gate`: an answer stops there and holds its connection until the walk
    opens the gate further, so every piece ends exactly where the walk says."""

    def __init__(self, port=0):
        self.ranges = []
        self.whole = 0  # requests without a range: a restored tab must not ask for the file again
        self.gate = 0
        self.condition = threading.Condition()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                asked = self.headers.get("Range")
                start = int(re.match(r"bytes=(\d+)-", asked).group(1)) if asked else 0
                if asked:
                    server.ranges.append(start)
                else:
                    server.whole += 1
                self.send_response(206 if asked else 200)
                if asked:
                    self.send_header("Content-Range", f"bytes {start}-{len(FIVE_PIECES) - 1}/{len(FIVE_PIECES)}")
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", "attachment; filename=pieces.bin")
                self.send_header("Content-Length", str(len(FIVE_PIECES) - start))
                self.send_header("ETag", '"pieces-1"')
                self.end_headers()
                at = start
                while at < len(FIVE_PIECES):
                    with server.condition:
                        server.condition.wait_for(lambda: server.gate > at, timeout=1.0)
                        end = min(server.gate, at + 64 * 1024)
                    if end > at:
                        self.wfile.write(FIVE_PIECES[at:end])
                        self.wfile.flush()
                        at = end

            def log_message(self, *args):
                pass

        socketserver.ThreadingTCPServer.allow_reuse_address = True
        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        self.server.handle_error = lambda request, address: None
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def open_to(self, offset):
        with self.condition:
            self.gate = offset
            self.condition.notify_all()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.open_to(len(FIVE_PIECES))


def pieces_on_disk(downloads):
    """The most bytes of pieces.bin one file in the folder holds; each must be the file's beginning."""
    most = 0
    for name in os.listdir(downloads) if os.path.isdir(downloads) else []:
        if not (name.startswith("pieces.bin.part") or name.startswith(".kept-") or name.startswith(".paused-")):
            continue
        held = read_if_there(os.path.join(downloads, name))
        if held != FIVE_PIECES[: len(held)]:
            raise Failure(f"{name} is not the file's beginning")
        most = max(most, len(held))
    return most


def check_five_pieces(program, environment):
    home = tempfile.mkdtemp(prefix="talvo-download-pieces-")
    files = GatedServer()
    downloads = os.path.join(home, "Downloads")
    piece = len(FIVE_PIECES) // 5
    browser = None

    def start_browser():
        started = Browser(program, home, dict(environment, TALVO_HOME=home))
        started.start()
        xdotool("windowsize", started.window, "1200", "850")
        time.sleep(1.5)
        return started

    def row():
        found = [each for each in records(home) if each.get("fileName") == "pieces.bin"]
        return found[0] if len(found) == 1 else {}

    def toggle_in_list(what, done):
        # The row's Pause and Resume button, at its right in the downloads list.
        until_it_takes(what, lambda: click_in_window(browser, 1.0 - 150 / 1200, y=249), done)

    def arrive(end, name):
        files.open_to(end)
        wait_until(f"{end} bytes on disk", lambda: pieces_on_disk(downloads) >= end)
        screenshot(name)

    def expect_paused_at(end, after):
        state = row()
        if state.get("status") != "paused" or state.get("bytesDownloaded") != end:
            raise Failure(f"after {after} the row is not paused at {end}: {state}")
        if os.path.exists(os.path.join(downloads, "pieces.bin")):
            raise Failure(f"after {after} an unfinished file has the final name")

    try:
        # 1: a fresh download, ended by a kill -9 of the program. The engine asks its question once
        # the body's first bytes are there.
        files.open_to(4096)
        browser = start_browser()
        browser.open_address(f"http://127.0.0.1:{files.port}/pieces.bin")
        time.sleep(1.5)
        until_it_takes("the download started", lambda: click_in_window(browser, 0.5, y_offset_from_center=107),
                       lambda: row().get("status") == "downloading")
        arrive(piece, "pieces-1-running")
        browser.process.kill()
        browser.process.wait()

        # 2: it comes back paused over what arrived; Resume continues it, Pause stops it again.
        browser = start_browser()
        browser.keys("ctrl+alt+j")
        time.sleep(1.0)
        screenshot("pieces-2-after-crash")
        wait_until("the crashed row paused", lambda: row().get("status") == "paused")
        expect_paused_at(piece, "the crash")
        toggle_in_list("the row resumed", lambda: row().get("status") == "downloading")
        arrive(2 * piece, "pieces-2-running")
        toggle_in_list("the row paused", lambda: row().get("status") == "paused")
        wait_until("the pause saved", lambda: row().get("bytesDownloaded") == 2 * piece)
        expect_paused_at(2 * piece, "a pause")

        # 3: resumed, then the program quits.
        toggle_in_list("the row resumed", lambda: row().get("status") == "downloading")
        arrive(3 * piece, "pieces-3-running")
        browser.quit()
        expect_paused_at(3 * piece, "a quit")

        # 4: the next start resumes it, and it is paused once more.
        browser = start_browser()
        browser.keys("ctrl+alt+j")
        time.sleep(1.0)
        screenshot("pieces-4-after-quit")
        toggle_in_list("the row resumed", lambda: row().get("status") == "downloading")
        arrive(4 * piece, "pieces-4-running")
        toggle_in_list("the row paused", lambda: row().get("status") == "paused")
        wait_until("the pause saved", lambda: row().get("bytesDownloaded") == 4 * piece)
        expect_paused_at(4 * piece, "a pause")

        # 5: the rest.
        toggle_in_list("the row resumed", lambda: row().get("status") == "downloading")
        files.open_to(len(FIVE_PIECES))
        wait_until("the row completed", lambda: row().get("status") == "completed")
        screenshot("pieces-5-completed")
        with open(os.path.join(downloads, "pieces.bin"), "rb") as file:
            if file.read() != FIVE_PIECES:
                raise Failure("the file fetched in pieces differs from the server's")
        expected = [piece, 2 * piece, 3 * piece, 4 * piece]
        if files.ranges != expected:
            raise Failure(f"expected range requests from {expected}, the server saw {files.ranges}")
        if files.whole != 1:
            raise Failure(f"the file was asked for whole {files.whole} times: the restored tab fetched it again")
        left = sorted(os.listdir(downloads))
        if left != ["pieces.bin"]:
            raise Failure(f"files left beside the download: {left}")
        browser.quit()
    finally:
        if browser:
            browser.kill()
        files.stop()


def main():
    program = program_argument(__doc__)
    if not program:
        return 2
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en", NO_AT_BRIDGE="1",
                       GDK_BACKEND="x11")
    environment.pop("GTK_THEME", None)
    walks = [(check_download_retry, "a download retried after its server came back"),
             (check_quit_mid_download, "a download quit in the middle comes back paused and resumes"),
             (check_five_pieces, "a download fetched in five pieces across a crash, pauses and a quit")]
    for walk, name in walks:
        try:
            walk(program, environment)
            print(f"PASS {name}")
        except Failure as failure:
            screenshot("failed-download-walk")
            print(f"FAIL {name}: {failure}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
