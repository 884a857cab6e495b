#!/usr/bin/env python3
"""Reads a book in the real browser as a new user would: a fresh profile, a
plain English TXT book of about 2 MB with chapters handed over as a file to
open, a 1200 by 830 window under a window manager (openbox), real key presses
through the X server (xdotool) and the window's own pixels (ImageMagick's
`import`).

It pages through 100 two-page spreads and checks that both pages of each one
show text, quits, opens the book again and checks that the page read last is
still on screen. The renderer must not complain on the way.

Run it on a display of its own (the CTest entry wraps it in `xvfb-run -a`).
Screenshots of failures go to $TALVO_E2E_SHOTS when that is set.

Usage: reader_walk.py <path to the TalvoBrowser program>
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from everyday_browsing import Browser, Failure, wait_until, xdotool

WINDOW = (1200, 830)
SPREADS = 100
# The band of the window the pages fill, below the browser's bars and the
# chapter line and above the reader's status line, as shares of its height.
PAGE_BAND = (0.17, 0.93)
# A pixel this far from the page's brightness is ink.
INK_CONTRAST = 60
# Fewer rows of ink than this is an empty page (one line of text has about 20).
LEAST_INK_ROWS = 6
RENDERER_COMPLAINTS = ("Gsk-WARNING", "Gsk-CRITICAL", "Gdk-CRITICAL", "Gsk:ERROR")

WORDS = ("the of and to in a is that for it as was with be by on not he I this are or his from at which but have "
         "an they you were her she there been one all we their has would when if so no will what more said its into "
         "out up about can some them then than time other only these could may do like two first any my now such over "
         "our man me even most made after also did many before must through back years where much your way well down "
         "should because each just those people how too little state good very make world still own see men work long "
         "get here between both life being under never day same another know while last might us great old year off "
         "come since against go came right used take three").split()


def write_book(path, characters=2_000_000):
    """Chapters of paragraphs from a line to a page long, blank lines between them."""
    rng = random.Random(7)
    parts = []
    size = 0
    chapter = 0
    while size < characters:
        chapter += 1
        parts.append(f"Chapter {chapter}\n\n")
        for _ in range(rng.randint(25, 60)):
            words = [rng.choice(WORDS) for _ in range(rng.choice((6, 12, 30, 60, 90, 140, 220)))]
            paragraph = " ".join(words)
            parts.append(paragraph[0].upper() + paragraph[1:] + ".\n\n")
        size = sum(len(part) for part in parts)
    with open(path, "w", encoding="utf-8") as book:
        book.write("".join(parts))


class Shot:
    """The window's pixels as ImageMagick hands them over (binary PPM)."""

    def __init__(self, window):
        data = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True,
                              check=True).stdout
        fields = []
        at = 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"ImageMagick handed over {fields[0]!r} with {fields[3]!r} levels, not 8-bit P6")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def luminance(self, x, y):
        i = (y * self.width + x) * 3
        r, g, b = self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]
        return (r * 299 + g * 587 + b * 114) // 1000

    def band(self):
        return int(self.height * PAGE_BAND[0]), int(self.height * PAGE_BAND[1])

    def half(self, side):
        """Columns of the left (0) or right (1) page's half of the window, inside its margins."""
        middle = self.width // 2
        return (8, middle - 8) if side == 0 else (middle + 8, self.width - 8)

    def page_luminance(self):
        top, bottom = self.band()
        counts = {}
        for y in range(top, bottom, 4):
            for x in range(0, self.width, 4):
                value = self.luminance(x, y)
                counts[value] = counts.get(value, 0) + 1
        return max(counts, key=counts.get)

    def ink_rows(self, side):
        page = self.page_luminance()
        top, bottom = self.band()
        left, right = self.half(side)
        rows = 0
        for y in range(top, bottom):
            if any(abs(self.luminance(x, y) - page) > INK_CONTRAST for x in range(left, right, 2)):
                rows += 1
        return rows

    def half_pixels(self, side):
        top, bottom = self.band()
        left, right = self.half(side)
        return [self.pixels[(y * self.width + left) * 3:(y * self.width + right) * 3] for y in range(top, bottom)]


def stable_shot(window, previous=None):
    """The window once it changed from `previous` and two shots in a row agree."""
    last = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        shot = Shot(window)
        if previous is not None and shot.pixels == previous.pixels:
            time.sleep(0.05)
            continue
        if last is not None and shot.pixels == last.pixels:
            return shot
        last = shot
        time.sleep(0.05)
    raise Failure("the window never settled on a new picture")


def save_failure(shot, name):
    folder = os.environ.get("TALVO_E2E_SHOTS")
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"{name}.ppm"), "wb") as out:
        out.write(f"P6\n{shot.width} {shot.height}\n255\n".encode() + shot.pixels)


def open_book(browser, book, errors):
    browser.start(book)
    # Read as it comes, so a chatty program never stalls on a full pipe.
    process = browser.process
    threading.Thread(target=lambda: errors.extend(process.stderr), daemon=True).start()
    xdotool("windowsize", "--sync", browser.window, str(WINDOW[0]), str(WINDOW[1]))
    xdotool("windowfocus", "--sync", browser.window)

    def both_pages_show_text():
        shot = Shot(browser.window)
        return shot if shot.width == WINDOW[0] and min(shot.ink_rows(0), shot.ink_rows(1)) >= LEAST_INK_ROWS else None

    return wait_until("the book's first two pages", both_pages_show_text, timeout=120)


def check_renderer(errors):
    complaints = [line.strip() for line in errors if any(word in line for word in RENDERER_COMPLAINTS)]
    if complaints:
        raise Failure("the renderer complained: " + " | ".join(complaints[:5]))


def check_reader_walk(program, environment):
    home = tempfile.mkdtemp(prefix="talvo-e2e-reader-")
    folder = tempfile.mkdtemp(prefix="talvo-e2e-books-")
    book = os.path.join(folder, "Plain English.txt")
    write_book(book)
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    errors = []
    try:
        shot = open_book(browser, book, errors)
        # A fresh profile shows the guide over the first book; Escape puts it away.
        browser.keys("Escape")
        shot = stable_shot(browser.window)
        blank = []
        for spread in range(1, SPREADS + 1):
            browser.keys("Page_Down")
            shot = stable_shot(browser.window, shot)
            rows = (shot.ink_rows(0), shot.ink_rows(1))
            if min(rows) < LEAST_INK_ROWS:
                blank.append(f"spread {spread} ({rows[0]} and {rows[1]} rows of ink)")
                save_failure(shot, f"reader-blank-{spread}")
        if blank:
            raise Failure("empty pages: " + ", ".join(blank))
        last_read = shot.half_pixels(0)
        browser.quit()
        check_renderer(errors)

        # Opened again, the page read last is still on screen, on either side.
        shot = open_book(browser, book, errors)
        shot = stable_shot(browser.window)

        def matching(side):
            pixels = shot.half_pixels(side)
            same = sum(1 for a, b in zip(pixels, last_read) if a == b)
            return same / max(len(pixels), 1)

        if max(matching(0), matching(1)) < 0.97:
            save_failure(shot, "reader-reopened")
            raise Failure("the page read last is not on screen after opening the book again")
        browser.quit()
        check_renderer(errors)
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    if not os.environ.get("DISPLAY"):
        print("needs an X display (run under xvfb-run)")
        return 2
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en", NO_AT_BRIDGE="1",
                       GDK_BACKEND="x11")
    # A window manager, as on a desktop: it is what sizes the window when asked.
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check_reader_walk(program, environment)
    except Failure as failure:
        print(f"FAIL reading a book with real keys: {failure}")
        return 1
    finally:
        manager.terminate()
        manager.wait()
    print("PASS reading a book with real keys")
    return 0


if __name__ == "__main__":
    sys.exit(main())
