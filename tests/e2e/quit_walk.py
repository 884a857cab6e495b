#!/usr/bin/env python3
"""Quitting the real program while its background work still runs.

- A book of 5,000 chapters opens with its contents: Ctrl+Q, and SIGTERM, the
  moment the contents key is pressed (its chapter titles are classified on a
  worker meanwhile) end the program with status 0.
- A book of a few hundred MB handed over to open: SIGTERM once its copy into
  the shelf has begun ends the program with status 0, after the copy, and
  leaves no copy, whole or half, in the shelf's folder.
- A FIFO handed over as a book (nobody writes to it) is refused with a notice,
  and Ctrl+Q then ends the program.

Usage: quit_walk.py <path to the TalvoBrowser program>
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from everyday_browsing import (STEP_TIMEOUT, Failure, Site, browser_in_new_home, is_popup,  # noqa: E402
                               program_argument, run_checks, serve_on_loopback, step, wait_until,
                               walk_environment, xdotool)

CHAPTERS = 5000
DIGITS = "零一二三四五六七八九"


def chinese_number(n):
    """1 to 9999 written as a chapter heading writes it."""
    if n < 10:
        return DIGITS[n]
    text, zero = "", False
    for value, unit in ((1000, "千"), (100, "百"), (10, "十"), (1, "")):
        digit = n // value % 10
        if digit == 0:
            zero = bool(text)
            continue
        if zero:
            text += "零"
            zero = False
        text += ("" if digit == 1 and unit == "十" and not text else DIGITS[digit]) + unit
    return text


def write_catalog_book(path):
    with open(path, "w", encoding="utf-8") as book:
        for chapter in range(1, CHAPTERS + 1):
            book.write(f"第{chinese_number(chapter)}章 风起云涌\n\n" + "山河日月天地人心花开落叶秋水长空。" * 6 + "\n\n")


def write_large_epub(path, megabytes):
    """A small readable book with a large stored picture beside it: its copy takes a while."""
    container = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
                 '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    package = ('<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="i">'
               '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="i">large</dc:identifier>'
               '<dc:title>Large Book</dc:title><dc:language>en</dc:language></metadata><manifest>'
               '<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/>'
               '<item id="p" href="picture.bin" media-type="application/octet-stream"/></manifest>'
               '<spine><itemref idref="c1"/></spine></package>')
    chapter = ('<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>One</title></head>'
               '<body><h1>One</h1><p>' + "Words of a long book. " * 200 + '</p></body></html>')
    block = os.urandom(1 << 20)
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
        archive.writestr("META-INF/container.xml", container, zipfile.ZIP_DEFLATED)
        archive.writestr("OEBPS/content.opf", package, zipfile.ZIP_DEFLATED)
        archive.writestr("OEBPS/c1.xhtml", chapter, zipfile.ZIP_DEFLATED)
        with archive.open(zipfile.ZipInfo("OEBPS/picture.bin"), "w", force_zip64=True) as picture:
            for _ in range(megabytes):
                picture.write(block)


def shelf_files(home):
    folder = os.path.join(home, "data", "ReaderLibrary", "files")
    try:
        return sorted(os.listdir(folder))
    except OSError:
        return []


def ended(browser, how):
    try:
        code = browser.process.wait(timeout=STEP_TIMEOUT * 4)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program did not end after {how}") from None
    if code != 0:
        raise Failure(f"the program ended with {code} after {how}: {browser.messages()}")


def check_quit_while_the_contents_are_classified(program, environment, folder):
    book = os.path.join(folder, "Catalog.txt")
    write_catalog_book(book)
    with browser_in_new_home(program, environment, "talvo-e2e-quit-") as (browser, home):
        for how in ("Ctrl+Q", "SIGTERM"):
            step(f"the book opens; its contents key, then {how}")
            browser.start(book)
            browser.wait_for_first_frame()
            # The title comes isolated in direction marks.
            wait_until("the book's window title", lambda: "Catalog" in browser.title())
            # A fresh profile shows the guide over the first book.
            browser.keys("Escape", "ctrl+shift+c")
            if how == "SIGTERM":
                browser.process.send_signal(signal.SIGTERM)
            else:
                browser.keys("ctrl+q")
            ended(browser, f"{how} over the contents")


def check_stop_signal_during_an_import(program, environment, folder):
    with browser_in_new_home(program, environment, "talvo-e2e-quit-import-") as (browser, home):
        # A copy quicker than the look is tried again with a larger book.
        for megabytes in (300, 600):
            book = os.path.join(folder, f"Large {megabytes}.epub")
            write_large_epub(book, megabytes)
            step(f"a book of {megabytes} MB opens; SIGTERM once its copy has begun")
            browser.start(book)
            copying = wait_until("the book's copy into the shelf, or the book",
                                 lambda: bool(shelf_files(home)) or "Large Book" in browser.title(),
                                 timeout=STEP_TIMEOUT * 4)
            caught = bool(shelf_files(home)) and "Large Book" not in browser.title()
            browser.process.send_signal(signal.SIGTERM)
            ended(browser, "SIGTERM during an import")
            if "stop signal: quitting" not in browser.messages():
                raise Failure("the quit path did not run on SIGTERM during an import")
            os.remove(book)
            if not copying or not caught:
                step("the import ended before the signal")
                continue
            left = shelf_files(home)
            if left:
                raise Failure(f"the shelf's folder kept what the stopped import copied: {left}")
            return
        # A machine that copies both books faster than a look cannot be caught
        # mid-copy; each quit above still had to end cleanly.
        step("every import ended before its copy was seen: nothing left to check mid-copy")


def check_fifo_as_a_book(program, environment, folder):
    pipe = os.path.join(folder, "Pipe.txt")
    os.mkfifo(pipe)
    with browser_in_new_home(program, environment, "talvo-e2e-quit-fifo-") as (browser, home):
        try:
            step("a FIFO handed over as a book: its notice, Return, Ctrl+Q")
            browser.start(pipe)
            browser.wait_for_first_frame()

            def notice():
                found = xdotool("search", "--onlyvisible", "--pid", str(browser.process.pid)).split()
                return [window for window in found if window != browser.window and not is_popup(window)] or None
            shown = wait_until("the notice that the file is no book", notice)
            xdotool("windowactivate", "--sync", shown[0])
            xdotool("key", "Return")
            wait_until("the notice to go", lambda: not notice())
            browser.keys("ctrl+q")
            try:
                code = browser.process.wait(timeout=STEP_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise Failure("the program did not end on Ctrl+Q after a FIFO was handed over") from None
            if code != 0:
                raise Failure(f"the program ended with {code}: {browser.messages()}")
        finally:
            # A FIFO the program still waits on lets it go.
            try:
                os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                pass


def main():
    program = program_argument(__doc__)
    if not program:
        return 2
    # run_checks ends a loopback site; none of these checks opens a page on it.
    server = serve_on_loopback(Site)
    folder = tempfile.mkdtemp(prefix="talvo-e2e-quit-books-")
    environment = walk_environment()
    checks = [("quit while the contents are classified",
               lambda: check_quit_while_the_contents_are_classified(program, environment, folder)),
              ("a stop signal during an import", lambda: check_stop_signal_during_an_import(program, environment,
                                                                                            folder)),
              ("quit with a FIFO handed over as a book", lambda: check_fifo_as_a_book(program, environment, folder))]
    try:
        return run_checks(checks, server)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
