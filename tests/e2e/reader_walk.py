#!/usr/bin/env python3
"""Reads a book in the real browser as a new user would: a fresh profile, a
plain English TXT book of about 2 MB with chapters handed over as a file to
open, a 1200 by 830 window under a window manager (openbox), real key presses
through the X server (xdotool) and the window's own pixels (ImageMagick's
`import`).

It pages through 100 two-page spreads and checks that both pages of each one
show text; turns with the mouse wheel (one notch a page, and a fast spin that
turns steadily without stalling) and with Space and Shift+Space; opens the
contents and read-aloud from the keyboard alone (the Book menu's keys); finds a chapter with the find bar (the bar takes the keys, Return
goes to the match, Escape gives Page Down back to the pages); starts reading
aloud into a silent sound sink and picks a later chapter from the playlist,
which jumps there and reads on; quits, opens the book again and checks that
the spread read last is back with the same first page; reads aloud into a silent sink that
plays in real time and checks that the position the desktop's media controls
get (MPRIS, on the walk's own session bus) moves as the sound is played; opens
a right-to-left EPUB in Arabic (its spine says so) and checks that its first
page is the right one, that Left and the left page button turn forward and
Right back; opens an EPUB of 60 pictures, one a page, and pages on until a
picture after the 40th shows as a picture. Then a home-made Game Boy Advance game
given on the command line opens in the game player: its picture shows, Space
pauses and resumes, a save lands in the save folder and loads again, and the
player closes; a damaged game shows one error screen whose Close leaves the
player. The renderer must not complain on the way.

Run it on a display of its own (the CTest entry wraps it in tests/support/own-display.sh).
Every wait ends with a message naming what it waited for.
Screenshots of failures go to $TALVO_E2E_SHOTS when that is set.

Usage: reader_walk.py <path to the TalvoBrowser program>
"""
import os
import glob
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
import zipfile

from everyday_browsing import Browser, Failure, program_argument, tool, wait_until, xdotool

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
        taken = tool("import", "-window", window, "-depth", "8", "ppm:-", text=False)
        if taken.returncode != 0:
            raise Failure(f"ImageMagick could not take the window: {taken.stderr.decode(errors='replace')[-300:]}")
        data = taken.stdout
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

    def same_as(self, other, moving_rows=()):
        """The same picture, leaving out the bands of rows (top, bottom) that are allowed to move."""
        start = 0
        for top, bottom in sorted(moving_rows):
            top, bottom = top * self.width * 3, bottom * self.width * 3
            if self.pixels[start:top] != other.pixels[start:top]:
                return False
            start = max(start, bottom)
        return self.pixels[start:] == other.pixels[start:]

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


ARABIC_LINE = ("كان يا ما كان في قديم الزمان وسالف العصر والأوان مدينة على شاطئ البحر، "
               "يخرج أهلها كل صباح إلى الصيد ويعودون مع الغروب بالحكايات.")


def write_right_to_left_epub(path):
    """A small EPUB 3 in Arabic whose spine turns its pages from right to left."""
    chapters = []
    for number in range(1, 4):
        paragraphs = "".join(f"<p>{index} {ARABIC_LINE}</p>" for index in range(40))
        chapters.append(f'<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml" '
                        f'xml:lang="ar" dir="rtl"><head><title>الفصل {number}</title></head>'
                        f'<body><h1>الفصل {number}</h1>{paragraphs}</body></html>')
    items = "".join(f'<item id="c{n}" href="c{n}.xhtml" media-type="application/xhtml+xml"/>' for n in range(1, 4))
    refs = "".join(f'<itemref idref="c{n}"/>' for n in range(1, 4))
    links = "".join(f'<li><a href="c{n}.xhtml">الفصل {n}</a></li>' for n in range(1, 4))
    package = ('<?xml version="1.0" encoding="utf-8"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" '
               'unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
               '<dc:identifier id="id">rtl-walk</dc:identifier><dc:title>حكايات البحر</dc:title>'
               '<dc:language>ar</dc:language></metadata><manifest>'
               '<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>'
               f'{items}</manifest><spine page-progression-direction="rtl">{refs}</spine></package>')
    nav = ('<?xml version="1.0" encoding="utf-8"?><html xmlns="http://www.w3.org/1999/xhtml" '
           'xmlns:epub="http://www.idpf.org/2007/ops"><head><title>المحتويات</title></head><body>'
           f'<nav epub:type="toc"><ol>{links}</ol></nav></body></html>')
    container = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
                 '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    with zipfile.ZipFile(path, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        book.writestr("META-INF/container.xml", container, compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/content.opf", package, compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/nav.xhtml", nav, compress_type=zipfile.ZIP_DEFLATED)
        for number, chapter in enumerate(chapters, start=1):
            book.writestr(f"OEBPS/c{number}.xhtml", chapter, compress_type=zipfile.ZIP_DEFLATED)


def png_image(width, height, colour):
    """A PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(colour) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PICTURES = 60
FIRST_RED_PICTURE = 41


def write_picture_epub(path):
    """An EPUB whose reading order is 60 pictures, one a page: the first 40 blue, the rest red."""
    names = [f"p{number:02}.png" for number in range(1, PICTURES + 1)]
    items = "".join(f'<item id="i{n}" href="{name}" media-type="image/png"/>' for n, name in enumerate(names))
    refs = "".join(f'<itemref idref="i{n}"/>' for n in range(len(names)))
    package = ('<?xml version="1.0" encoding="utf-8"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" '
               'unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
               '<dc:identifier id="id">picture-walk</dc:identifier><dc:title>Sixty Pictures</dc:title>'
               f'<dc:language>en</dc:language></metadata><manifest>{items}</manifest><spine>{refs}</spine></package>')
    container = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
                 '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    with zipfile.ZipFile(path, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        book.writestr("META-INF/container.xml", container, compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/content.opf", package, compress_type=zipfile.ZIP_DEFLATED)
        # Each picture its own shade, so that every turn changes the window; the red ones stay red enough for
        # red_share (over 200).
        for number, name in enumerate(names, start=1):
            colour = ((255 - (number - FIRST_RED_PICTURE), 20, 20) if number >= FIRST_RED_PICTURE
                      else (30, 60, 110 + 2 * number))
            book.writestr(f"OEBPS/{name}", png_image(300, 400, colour))


def stable_shot(window, previous=None, step="the page", moving_rows=()):
    """The window once it changed from `previous` and two shots in a row agree (but for `moving_rows`)."""
    last = None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        shot = Shot(window)
        if previous is not None and shot.pixels == previous.pixels:
            time.sleep(0.05)
            continue
        if last is not None and shot.same_as(last, moving_rows):
            return shot
        last = shot
        time.sleep(0.05)
    if last is not None:
        save_failure(last, "unsettled-before")
    save_failure(Shot(window), "unsettled")
    raise Failure(f"the window never settled on a new picture after {step}")


def save_failure(shot, name):
    folder = os.environ.get("TALVO_E2E_SHOTS")
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"{name}.ppm"), "wb") as out:
        out.write(f"P6\n{shot.width} {shot.height}\n255\n".encode() + shot.pixels)


def open_book(browser, book, errors):
    browser.start(book)
    browser.collect_into(errors)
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


def click(window, x, y):
    """A click at a point of the window, after the pointer has moved there and on by a pixel (GTK acts on a
    press only once the pointer has entered and moved)."""
    xdotool("mousemove", "--window", window, str(x), str(y))
    time.sleep(0.2)
    xdotool("mousemove_relative", "1", "0")
    time.sleep(0.2)
    xdotool("click", "1")


def click_until(window, point, what, predicate):
    """Clicks until the predicate holds, at most three times (see click_to_change)."""
    for _ in range(3):
        click(window, *point)
        try:
            return wait_until(what, predicate, timeout=5)
        except Failure:
            pass
    try:
        return wait_until(what, predicate)
    except Failure:
        save_failure(Shot(window), "unanswered")
        # The title tells a control that did not answer from a screen that went away.
        raise Failure(f"timed out waiting for {what} (the window's title then: {xdotool('getwindowname', window)!r})")


def click_to_change(window, point, previous, step, patience=4, settles=True, moving_rows=()):
    """Clicks a control until the window shows something new: under Xvfb a press that arrives while a layer
    is still settling under a resting pointer can go unseen, so a second and third click are allowed."""
    for _ in range(3):
        click(window, *point)
        deadline = time.monotonic() + patience
        while time.monotonic() < deadline:
            now = Shot(window)
            if now.pixels != previous.pixels:
                return stable_shot(window, previous, step, moving_rows) if settles else now
            time.sleep(0.1)
    save_failure(Shot(window), "unchanged")
    raise Failure(f"nothing changed after {step}")


def running(browser):
    if browser.process.poll() is not None:
        raise Failure(f"the browser exited ({browser.process.returncode})")


def check_find(browser, shot):
    """The find bar takes the keys: a query, Return to its match, Escape back to the pages."""
    browser.keys("ctrl+f")
    time.sleep(0.5)
    browser.type("Chapter 9")
    time.sleep(0.5)
    browser.keys("Return")
    found = stable_shot(browser.window, shot, "Return in the find bar")
    running(browser)
    browser.keys("Escape")
    closed = stable_shot(browser.window, found, "Escape in the find bar")
    browser.keys("Page_Down")
    turned = stable_shot(browser.window, closed, "Page Down after find")
    running(browser)
    if min(turned.ink_rows(0), turned.ink_rows(1)) < LEAST_INK_ROWS:
        save_failure(turned, "reader-after-find")
        raise Failure("after find the next spread shows an empty page")
    return turned


def wheel(window, down, notches=1, delay_ms=10):
    """Mouse-wheel notches over the middle of the pages: button 5 scrolls down, 4 up."""
    xdotool("mousemove", "--window", window, str(MENU_POINT[0]), str(MENU_POINT[1]))
    time.sleep(0.2)
    xdotool("mousemove_relative", "1", "0")
    time.sleep(0.2)
    xdotool("click", "--repeat", str(notches), "--delay", str(delay_ms), "5" if down else "4")


def pages_of(shot):
    return shot.half_pixels(0), shot.half_pixels(1)


def check_wheel_and_keys(browser, shot):
    """The wheel and Space turn pages; the keyboard alone opens the contents and read-aloud."""
    start = pages_of(shot)
    wheel(browser.window, True)
    forward = stable_shot(browser.window, shot, "a wheel notch down")
    running(browser)
    wheel(browser.window, False)
    back = stable_shot(browser.window, forward, "a wheel notch up")
    if pages_of(back) != start:
        save_failure(back, "reader-wheel-back")
        raise Failure("a notch down and a notch up did not come back to the same spread")
    # A wheel spun at a hundred notches a second: the window keeps answering and turns on.
    wheel(browser.window, True, notches=100, delay_ms=10)
    # The last turns of the spin settle before the next step compares spreads.
    time.sleep(1.5)
    spun = stable_shot(browser.window, back, "a fast wheel spin")
    running(browser)
    if min(spun.ink_rows(0), spun.ink_rows(1)) < LEAST_INK_ROWS:
        save_failure(spun, "reader-wheel-spin")
        raise Failure("after a fast wheel spin a page is empty")
    browser.keys("space")
    spaced = stable_shot(browser.window, spun, "Space")
    browser.keys("shift+space")
    unspaced = stable_shot(browser.window, spaced, "Shift+Space")
    if pages_of(unspaced) != pages_of(spun):
        save_failure(unspaced, "reader-space-back")
        raise Failure("Space and Shift+Space did not come back to the same spread")
    # The contents from the keyboard, and Escape back to the pages.
    browser.keys("ctrl+shift+c")
    contents = stable_shot(browser.window, unspaced, "the contents key")
    browser.keys("Escape")
    closed = stable_shot(browser.window, contents, "Escape over the contents")
    if pages_of(closed) != pages_of(unspaced):
        save_failure(closed, "reader-contents-closed")
        raise Failure("closing the contents did not give the same spread back")
    running(browser)
    return closed


def check_read_aloud_key(browser, shot):
    """Read-aloud from its key: its panel comes over the pages."""
    browser.keys("ctrl+shift+u")
    wait_until("the read-aloud panel from its key",
               lambda: (lambda now: now if now.pixels != shot.pixels else None)(Shot(browser.window)), timeout=60)
    running(browser)


# The page buttons' pill at the bottom of a 1200 by 830 window: its left arrow.
LEFT_PAGE_BUTTON = (556, 807)
# A chapter's first page, under its heading, holds at least a line less than a full page: this many rows of ink.
HEADING_ROWS = 20


def check_right_to_left(browser, book, errors):
    """A right-to-left EPUB (its spine says so) reads in its own order: the first page is the right one, Left
    and the left page button turn forward, Right turns back and does nothing on the first spread."""
    open_book(browser, book, errors)
    start = stable_shot(browser.window, step="opening a right-to-left book")
    first, second = start.ink_rows(1), start.ink_rows(0)
    if first > second - HEADING_ROWS:
        save_failure(start, "rtl-first-spread")
        raise Failure(f"a right-to-left book's first page (with its heading) is not on the right: {first} rows of "
                      f"ink on the right, {second} on the left")
    browser.keys("Right")
    # Nothing is to happen: a moment for a wrong turn to show.
    time.sleep(1.5)
    if pages_of(stable_shot(browser.window, step="Right on the first spread")) != pages_of(start):
        save_failure(Shot(browser.window), "rtl-right-at-start")
        raise Failure("Right turned a right-to-left book from its first spread")
    browser.keys("Left")
    forward = stable_shot(browser.window, start, "Left in a right-to-left book")
    browser.keys("Right")
    back = stable_shot(browser.window, forward, "Right in a right-to-left book")
    if pages_of(back) != pages_of(start):
        save_failure(back, "rtl-right-back")
        raise Failure("Left and then Right did not come back to a right-to-left book's first spread")
    clicked = click_to_change(browser.window, LEFT_PAGE_BUTTON, back, "the left page button")
    if pages_of(clicked) != pages_of(forward):
        save_failure(clicked, "rtl-left-button")
        raise Failure("the left page button did not turn a right-to-left book forward as Left did")
    running(browser)


class PrivateBus:
    """A D-Bus session bus of the walk's own, where the browser publishes what it reads aloud (MPRIS)."""

    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise Failure("the walk's own session bus did not start")

    def player_property(self, name):
        """A property of the browser's MPRIS player, as gdbus prints it, or None while there is none."""
        answer = tool("gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.TalvoBrowser", "--object-path",
                      "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
                      "org.mpris.MediaPlayer2.Player", name, env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address))
        return answer.stdout.strip() if answer.returncode == 0 else None

    def playback_status(self):
        """MPRIS PlaybackStatus ("Playing", "Paused", "Stopped"), or None."""
        found = re.search(r"'(\w+)'", self.player_property("PlaybackStatus") or "")
        return found.group(1) if found else None

    def position(self):
        """MPRIS Position in seconds, or None."""
        found = re.search(r"int64 (-?\d+)", self.player_property("Position") or "")
        return int(found.group(1)) / 1e6 if found else None

    def close(self):
        self.process.terminate()
        self.process.wait()


# Read-aloud's times against the time its paced sink played: seconds of play, and how far apart they may end.
PLAYED_SECONDS = 10
TIME_TOLERANCE = 1.0


def check_read_aloud_times(bus):
    """Read aloud into a silent sink that plays in real time: the position the desktop's media controls are
    given moves as the sound is played, not as fast as it is made."""
    wait_until("read-aloud playing (MPRIS PlaybackStatus)", lambda: bus.playback_status() == "Playing",
               timeout=90)
    wait_until("read-aloud's MPRIS Position past the start", lambda: (bus.position() or 0) > 0.5, timeout=60)
    start, started = bus.position(), time.monotonic()
    time.sleep(PLAYED_SECONDS)
    end, ended = bus.position(), time.monotonic()
    if start is None or end is None:
        raise Failure("read-aloud's MPRIS Position went away while it played")
    shown, played = end - start, ended - started
    if abs(shown - played) > TIME_TOLERANCE:
        raise Failure(f"read-aloud's position moved {shown:.2f} s in {played:.2f} s of real-time play")
    if bus.playback_status() != "Playing":
        raise Failure("read-aloud stopped while its times were compared")


# Where the reader's controls are in a 1200 by 830 window.
MENU_POINT = (600, 415)
READ_ALOUD_BUTTON = (1165, 711)
PLAYLIST_BUTTON = (136, 645)
FOURTH_PLAYLIST_ROW = (321, 609)
READ_ALOUD_CLOSE = (1153, 116)
# Into the silent sink reading runs far faster than it would be heard: the text follows it from row to row
# and the elapsed time's pill slides along its track without rest, while the controls stay put.
READING_ROWS = ((80, 612), (676, 722))


def check_read_aloud(browser, shot):
    """Reading aloud starts into a silent sink; a chapter picked in the playlist is read from then on."""
    controls = click_to_change(browser.window, MENU_POINT, shot, "a click on the page")
    # Reading starts once the book's text is cut into utterances: a 2 MB book takes a while.
    panel = click_to_change(browser.window, READ_ALOUD_BUTTON, controls, "the read-aloud button", patience=45,
                            moving_rows=READING_ROWS)
    playlist = click_to_change(browser.window, PLAYLIST_BUTTON, panel, "the playlist button", moving_rows=READING_ROWS)
    picked = click_to_change(browser.window, FOURTH_PLAYLIST_ROW, playlist, "a playlist row",
                             moving_rows=READING_ROWS)
    running(browser)
    # It reads on: the spoken row and the elapsed time move.
    reading = wait_until("reading on after the playlist pick",
                         lambda: (lambda now: now if now.pixels != picked.pixels else None)(Shot(browser.window)),
                         timeout=60)
    running(browser)
    # The pages come back while reading goes on, so the picture keeps moving.
    shown = click_to_change(browser.window, READ_ALOUD_CLOSE, reading, "closing the read-aloud panel", settles=False)
    running(browser)
    return shown


def gba_rom(broken=False):
    """A Game Boy Advance game of our own: a red screen, the keys held written to its save memory."""
    rom = bytearray(0x200)
    struct.pack_into("<I", rom, 0, 0xEA00002E)  # b $C0
    rom[0xA0:0xA9] = b"TALVOTEST"
    rom[0xAC:0xB0] = b"TTST"
    rom[0xB0:0xB2] = b"00"
    rom[0xB2] = 0x96
    program = (0xE3A00404, 0xE3A02000, 0xE1C020B0, 0xE3A01405, 0xE3A0201F, 0xE1C120B0, 0xE2800E13, 0xE3A0140E,
               0xE1D020B0, 0xE1E02002, 0xE5C12000, 0xE1A03422, 0xE5C13001, 0xEAFFFFF9)
    for index, word in enumerate(program):
        struct.pack_into("<I", rom, 0xC0 + 4 * index, word)
    rom[0xBD] = (0x100 - ((0x19 + sum(rom[0xA0:0xBD])) & 0xFF)) & 0xFF
    if broken:
        rom[0xBD] ^= 0xFF
    return bytes(rom)


def red_share(shot):
    red = 0
    total = 0
    for y in range(0, shot.height, 8):
        for x in range(0, shot.width, 8):
            i = (y * shot.width + x) * 3
            r, g, b = shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]
            red += r > 200 and g < 60 and b < 60
            total += 1
    return red / total


def check_every_picture(browser, book, errors):
    """Every picture of a book shows: paging on through 60 one-page pictures, two a spread, reaches a red one
    (the 41st on) before the book's last spread."""
    shot = open_book(browser, book, errors)
    for _ in range(PICTURES // 2 - 1):
        if red_share(shot) > 0.05:
            running(browser)
            return
        browser.keys("Page_Down")
        shot = stable_shot(browser.window, shot, "Page Down through the pictures")
    if red_share(shot) > 0.05:
        return
    save_failure(shot, "pictures-after-40")
    raise Failure(f"no picture after the {FIRST_RED_PICTURE - 1}th showed on any spread of a book of {PICTURES}")


def header_changed(before, after):
    """Whether the player's bar (the top tenth of the window) looks different."""
    rows = after.height // 10
    return before.pixels[:rows * before.width * 3] != after.pixels[:rows * after.width * 3]


# The player's bar in a 1200 by 830 window.
SAVE_BUTTON = (1092, 53)
LOAD_BUTTON = (1130, 53)
CLOSE_PLAYER = (26, 53)


def check_game_walk(program, environment, errors):
    home = tempfile.mkdtemp(prefix="talvo-e2e-game-")
    folder = tempfile.mkdtemp(prefix="talvo-e2e-roms-")
    game = os.path.join(folder, "Quest.gba")
    broken = os.path.join(folder, "Damaged.gba")
    with open(game, "wb") as out:
        out.write(gba_rom())
    with open(broken, "wb") as out:
        out.write(gba_rom(broken=True))
    browser = Browser(program, home, dict(environment, TALVO_HOME=home))
    try:
        browser.start(game)
        browser.collect_into(errors)
        xdotool("windowsize", "--sync", browser.window, str(WINDOW[0]), str(WINDOW[1]))
        browser.wait_for_title("Quest.gba")
        shot = wait_until("the game's red picture",
                          lambda: (lambda now: now if red_share(now) > 0.3 else None)(Shot(browser.window)), timeout=60)
        # Space pauses (the bar's pause control turns into play) and resumes.
        browser.keys("space")
        paused = wait_until("the paused bar", lambda: (lambda now: now if header_changed(shot, now) else None)(
            Shot(browser.window)))
        browser.keys("space")
        wait_until("the bar playing again", lambda: header_changed(paused, Shot(browser.window)))
        browser.keys("j", "Right", "Return")
        saves = os.path.join(home, "**", "EmulatorSaves", "gba", "*", "slot-1.json")
        click_until(browser.window, SAVE_BUTTON, "the save in slot 1", lambda: glob.glob(saves, recursive=True))
        click(browser.window, *LOAD_BUTTON)
        time.sleep(1)
        running(browser)
        if red_share(Shot(browser.window)) < 0.3:
            raise Failure("the game's picture went after loading the save")
        click_until(browser.window, CLOSE_PLAYER, "the player to close", lambda: browser.title().startswith("New Tab"))
        browser.wait_for_title("New Tab")
        browser.quit()

        # A damaged game: one error screen in the window, whose Close leaves the player.
        browser.start(broken)
        browser.collect_into(errors)
        xdotool("windowsize", "--sync", browser.window, str(WINDOW[0]), str(WINDOW[1]))
        browser.wait_for_title("Damaged.gba")
        shot = wait_until("the error screen's buttons in place", lambda: settled_error_screen(browser.window))
        if red_share(shot) > 0.05:
            raise Failure("a damaged game shows a picture")
        windows = browser.windows()
        if len(windows) != 1:
            raise Failure(f"a damaged game opened {len(windows)} windows, not one error screen")
        left, top, bottom = blue_button(shot)
        click_until(browser.window, (left - 60, (top + bottom) // 2), "the error screen's Close",
                    lambda: browser.title().startswith("New Tab"))
        browser.wait_for_title("New Tab")
        browser.quit()
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def settled_error_screen(window):
    """A shot of the error screen once its buttons stay put: the key hints below the game arrive a moment
    later and move the centred message up."""
    first = Shot(window)
    if not blue_button(first):
        return None
    time.sleep(0.5)
    second = Shot(window)
    return second if blue_button(second) == blue_button(first) else None


def blue_button(shot):
    """Left edge, top and bottom of the error screen's blue Try Again button, if it shows."""
    found = None
    for y in range(shot.height // 5, shot.height * 9 // 10, 2):
        for x in range(0, shot.width, 2):
            i = (y * shot.width + x) * 3
            r, g, b = shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]
            if r < 60 and 80 < g < 130 and b > 200:
                found = (min(found[0], x), min(found[1], y), max(found[2], y)) if found else (x, y, y)
    return found


def check_reader_walk(program, environment):
    home = tempfile.mkdtemp(prefix="talvo-e2e-reader-")
    folder = tempfile.mkdtemp(prefix="talvo-e2e-books-")
    book = os.path.join(folder, "Plain English.txt")
    write_book(book)
    arabic = os.path.join(folder, "Sea Tales.epub")
    write_right_to_left_epub(arabic)
    pictures = os.path.join(folder, "Sixty Pictures.epub")
    write_picture_epub(pictures)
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
            shot = stable_shot(browser.window, shot, f"Page Down to spread {spread}")
            rows = (shot.ink_rows(0), shot.ink_rows(1))
            if min(rows) < LEAST_INK_ROWS:
                blank.append(f"spread {spread} ({rows[0]} and {rows[1]} rows of ink)")
                save_failure(shot, f"reader-blank-{spread}")
        if blank:
            raise Failure("empty pages: " + ", ".join(blank))
        shot = check_wheel_and_keys(browser, shot)
        shot = check_find(browser, shot)
        last_read = shot.half_pixels(0)
        browser.quit()
        check_renderer(errors)

        # Opened again (in a window that takes its size after the book is back), the spread read last leads
        # with the same first page.
        shot = open_book(browser, book, errors)
        shot = stable_shot(browser.window)

        def matching(side):
            pixels = shot.half_pixels(side)
            same = sum(1 for a, b in zip(pixels, last_read) if a == b)
            return same / max(len(pixels), 1)

        if matching(0) < 0.97:
            save_failure(shot, "reader-reopened")
            raise Failure("the spread read last does not lead with its first page after opening the book again "
                          f"({matching(0):.2f} of the left page and {matching(1):.2f} of the right the same)")
        check_read_aloud(browser, shot)
        browser.quit()
        check_renderer(errors)

        # Read-aloud from its key alone, in a fresh profile, into a sink that plays in real time: from the
        # book's start (no text before it whose time is only estimated) its times follow what was played.
        bus = PrivateBus()
        fresh = tempfile.mkdtemp(prefix="talvo-e2e-paced-")
        try:
            paced = Browser(program, fresh, dict(environment, TALVO_HOME=fresh, TALVO_AUDIO_SINK_SYNC="1",
                                                 DBUS_SESSION_BUS_ADDRESS=bus.address))
            try:
                shot = open_book(paced, book, errors)
                paced.keys("Escape")
                check_read_aloud_key(paced, stable_shot(paced.window, shot, "Escape over the guide"))
                check_read_aloud_times(bus)
                paced.quit()
            finally:
                paced.kill()
        finally:
            bus.close()
            shutil.rmtree(fresh, ignore_errors=True)
        check_renderer(errors)

        check_right_to_left(browser, arabic, errors)
        browser.quit()
        check_renderer(errors)

        check_every_picture(browser, pictures, errors)
        browser.quit()
        check_renderer(errors)
    finally:
        browser.kill()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    program = program_argument(__doc__)
    if not program:
        return 2
    # Read-aloud and games play into a silent sink.
    environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE="en", NO_AT_BRIDGE="1",
                       GDK_BACKEND="x11", TALVO_AUDIO_SINK="fakesink")
    # A window manager, as on a desktop: it is what sizes the window when asked.
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check_reader_walk(program, environment)
        errors = []
        check_game_walk(program, environment, errors)
        check_renderer(errors)
    except Failure as failure:
        print(f"FAIL reading a book and playing a game with real keys: {failure}")
        return 1
    finally:
        manager.terminate()
        manager.wait()
    print("PASS reading a book and playing a game with real keys")
    return 0


if __name__ == "__main__":
    sys.exit(main())
