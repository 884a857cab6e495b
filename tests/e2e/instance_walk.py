#!/usr/bin/env python3
"""One program per data folder, and a stop signal that quits as Ctrl+Q does.

- A second program started on the same data folder from another D-Bus
  session (where it cannot hand its request to the running one) says the
  folder is in use and by which process, ends with status 1 and touches none
  of the folder's files (its calls traced with strace: the first program
  may go on writing meanwhile). Killed, the first leaves nothing that blocks the next.
- SIGTERM, SIGINT and SIGHUP end the program with status 0 through the quit
  path: the page open at the signal comes back at the next start. One sent
  the moment the program can take it does so too, and the handlers are
  installed before the program changes anything in its data folder.

Usage: instance_walk.py <path to the TalvoBrowser program>
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from everyday_browsing import (STEP_TIMEOUT, Browser, Failure, Site, program_argument, run_checks, screenshot,  # noqa: E402
                               serve_on_loopback, step, wait_until, walk_environment, xdotool)


# Calls that can change a file or folder; writes go through a descriptor one of them opened.
CHANGING_CALLS = ("open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,rmdir,mknod,"
                  "mknodat,link,linkat,symlink,symlinkat,truncate,ftruncate,fallocate,chmod,fchmod,fchmodat,chown,"
                  "fchown,lchown,fchownat,utime,utimes,utimensat,futimesat,setxattr,lsetxattr,fsetxattr,removexattr,"
                  "lremovexattr,fremovexattr")
WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_TRUNC", "O_APPEND")


def folder_changes(trace, home):
    """What the traced program did to the data folder, one line per call, from
    `strace -f -y -e status=successful`: every call that can change a file there,
    less opening the lock file without writing it (the one file a refused start
    reads, to name who holds the folder). Also whether it opened the lock file,
    which proves the trace saw the program's calls at all."""
    inside = re.compile(re.escape(home) + r'(?=["/>])')
    lock = os.path.join(home, "data", "lock")
    changes, lock_opened = [], False
    with open(trace, errors="replace") as file:
        for line in file:
            if not inside.search(line):
                continue
            call = re.match(r"^(?:\[pid\s+)?\d*\]?\s*(\w+)\(", line)
            name = call.group(1) if call else ""
            if name in ("open", "openat", "openat2"):
                opened_lock = f'"{lock}"' in line or f"<{lock}>" in line
                if not any(flag in line for flag in WRITE_FLAGS) and ("O_CREAT" not in line or opened_lock):
                    lock_opened = lock_opened or opened_lock
                    continue
            changes.append(line.strip())
    return changes, lock_opened


def check_second_program_is_refused(program, environment):
    home = tempfile.mkdtemp(prefix="talvo-e2e-instance-")
    trace = os.path.join(tempfile.mkdtemp(prefix="talvo-e2e-trace-"), "second.trace")
    # What the second program says goes to a file, not a pipe: a service its private bus session started (the
    # accessibility registry) can outlive the session with its output open, and a pipe is read to its end.
    said_path = os.path.join(os.path.dirname(trace), "second.out")
    first = Browser(program, home, dict(environment, TALVO_HOME=home))
    try:
        step("first program starts")
        first.start()
        first.wait_for_first_frame()
        step("second program starts under the tracer")
        # The first program goes on saving as it pleases (a late session save on a busy machine): what the second
        # did to the folder is read from its own traced calls, never from the files, which both programs share.
        with open(said_path, "w") as said_file:
            second = subprocess.Popen(["dbus-run-session", "--", "strace", "-f", "-qq", "-y", "-s", "4096", "-o",
                                       trace, "-e", f"trace={CHANGING_CALLS}", "-e", "status=successful", program],
                                      env=dict(environment, TALVO_HOME=home), stdout=said_file,
                                      stderr=subprocess.STDOUT)
        try:
            def alert_window():
                pid = second_pid(second, said_path)
                if pid < 0:
                    return None
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                                       text=True).stdout.split()
                return found or None
            alert = wait_until("the second program's notice", alert_window)
            step("second program's notice shown; Return pressed")
            screenshot("folder-in-use")

            # A key the X server sends to the window's focus (GTK drops keys sent to a window); pressed again
            # while the program, slow under the tracer, may not have taken the first.
            def closed():
                if second.poll() is not None:
                    return True
                try:
                    xdotool("windowactivate", "--sync", alert[0])
                    xdotool("key", "Return")
                except Failure:
                    return second.poll() is not None  # the window went with the program meanwhile
                try:
                    second.wait(timeout=2)
                except subprocess.TimeoutExpired:
                    return False
                return True
            wait_until("the second program to end on Return", closed)
            code = second.returncode
            step(f"second program ended with {code}")
        finally:
            if second.poll() is None:
                # The tracer and the program under it would outlive the session.
                for pid in reversed(descendants(second.pid)):
                    try:
                        os.kill(int(pid), signal.SIGKILL)
                    except OSError:
                        pass
                second.kill()
        said = read_text(said_path)
        if code != 1:
            raise Failure(f"the second program ended with {code}: {said}")
        if f"in use by process {first.process.pid}" not in said:
            raise Failure(f"the second program did not name the first: {said}")
        changes, lock_opened = folder_changes(trace, home)
        if not lock_opened:
            raise Failure("the trace of the second program shows no look at the folder's lock")
        if changes:
            raise Failure("the second program changed the data folder:\n" + "\n".join(changes[:20]))
        # Killed, the first leaves its lock file behind; the next start is not refused.
        step("first program killed and started again")
        first.kill()
        first.start()
        first.wait_for_first_frame()
        first.quit()
    finally:
        first.kill()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(os.path.dirname(trace), ignore_errors=True)


def descendants(pid):
    """Every process under pid, parents before their children."""
    parents, found = [str(pid)], []
    while parents:
        below = subprocess.run(["pgrep", "-P", parents.pop(0)], capture_output=True, text=True).stdout.split()
        parents += below
        found += below
    return found


def read_text(path):
    with open(path, errors="replace") as file:
        return file.read()


def second_pid(session, said_path):
    """The browser under a dbus-run-session (and the tracer): the session's descendant named like the program."""
    for child in descendants(session.pid):
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().strip().startswith("TalvoBrowser"):
                    return int(child)
        except OSError:
            continue
    if session.poll() is not None:
        raise Failure(f"the second program ended at once: {read_text(said_path)}")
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


def catches(pid, number):
    """Whether the process has a handler of its own for the signal (its SigCgt mask)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (number - 1)))
    except OSError:
        pass
    return False


def check_stop_signal_at_start_quits(program, environment):
    """A stop signal sent the moment the program can take it: its handler is installed before the
    program changes anything in its data folder (its traced calls say in which order), and the signal
    ends it through the quit path with status 0, not by the default action."""
    home = tempfile.mkdtemp(prefix="talvo-e2e-early-signal-")
    trace = os.path.join(tempfile.mkdtemp(prefix="talvo-e2e-trace-"), "early.trace")
    said_path = os.path.join(os.path.dirname(trace), "early.out")
    with open(said_path, "w") as said_file:
        traced = subprocess.Popen(["strace", "-f", "-qq", "-y", "-s", "4096", "-o", trace, "-e",
                                   f"trace=rt_sigaction,{CHANGING_CALLS}", "-e", "status=successful", program],
                                  env=dict(environment, TALVO_HOME=home), stdout=said_file, stderr=subprocess.STDOUT)
    try:
        def ready():
            if traced.poll() is not None:
                raise Failure(f"the program ended before the signal: {read_text(said_path)}")
            for child in descendants(traced.pid):
                try:
                    with open(f"/proc/{child}/comm") as comm:
                        if not comm.read().startswith("TalvoBrowser"):
                            continue
                except OSError:
                    continue
                if catches(child, signal.SIGTERM):
                    return int(child)
            return None
        browser = wait_until("a handler for SIGTERM", ready)
        step("SIGTERM sent as soon as the program catches it")
        os.kill(browser, signal.SIGTERM)
        try:
            code = traced.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not quit on a SIGTERM at its start") from None
        said = read_text(said_path)
        if code != 0:
            raise Failure(f"the program ended with {code} on a SIGTERM at its start: {said[-2000:]}")
        if "stop signal: quitting" not in said:
            raise Failure(f"the quit path did not run on a SIGTERM at its start: {said[-2000:]}")
        inside = re.compile(re.escape(home) + r'(?=["/>])')
        handler = re.compile(r"rt_sigaction\(SIGTERM, \{sa_handler=(?!SIG_DFL|SIG_IGN)")
        with open(trace, errors="replace") as file:
            for line in file:
                if handler.search(line):
                    break
                if inside.search(line) and (not line.split("(", 1)[0].strip().split()[-1].startswith("open")
                                            or any(flag in line for flag in WRITE_FLAGS + ("O_CREAT",))):
                    raise Failure(f"the data folder was changed before the stop signals were taken: {line.strip()}")
            else:
                raise Failure("the trace shows no handler for SIGTERM")
    finally:
        if traced.poll() is None:
            for pid in reversed(descendants(traced.pid)):
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except OSError:
                    pass
            traced.kill()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(os.path.dirname(trace), ignore_errors=True)


def main():
    program = program_argument(__doc__)
    if not program:
        return 2
    server = serve_on_loopback(Site)
    base = f"http://127.0.0.1:{server.server_address[1]}"
    environment = walk_environment()
    checks = [("a second program on the folder", lambda: check_second_program_is_refused(program, environment)),
              ("a stop signal at the start quits", lambda: check_stop_signal_at_start_quits(program, environment))]
    for stop in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        checks.append((f"{stop.name} quits like Ctrl+Q",
                       lambda stop=stop: check_stop_signal_quits_like_ctrl_q(program, environment, base, stop)))
    return run_checks(checks, server)


if __name__ == "__main__":
    sys.exit(main())
