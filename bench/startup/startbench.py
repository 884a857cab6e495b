#!/usr/bin/env python3
"""Cold start, memory and a second window, for several browsers in alternating rounds.

A loopback server serves one page whose script reports its first animation frame
after load; the time from process start to that report is the cold start. Two
seconds later the proportional set size (PSS) of the browser and every process
under it (the engine's web and network processes) is summed from
/proc/PID/smaps_rollup. For a program marked "second", the same data folder is
then handed `--new-window`: the running instance logs the new window's first
frame (G_MESSAGES_DEBUG=Talvo-App, "first frame at <monotonic µs>") and the moment it
took the request ("New window asked at"): the time between them is the second
window's figure (what Ctrl+N costs); the time from starting the `--new-window`
process, which hands the request over, is printed beside it.

Usage: startbench.py ROUNDS NAME=CMD [NAME=CMD ...]
CMD is split on spaces; {url} becomes the page's address. A NAME ending in "+"
also measures the second window. Run it inside a display and a session bus.
"""
import http.server
import os
import re
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE = b"""<!doctype html><html><head><title>bench</title></head><body><h1>Start-up probe</h1>
<script>window.addEventListener('load',()=>requestAnimationFrame(()=>requestAnimationFrame(()=>{
fetch('/painted').catch(()=>{});})));</script></body></html>"""

SETTLE_SECONDS = 2.0
# The bars: our median over a peer's at most this much; the second window in milliseconds.
RATIO_BARS = {('start', 'GNOME Web'): 0.8, ('start', 'MiniBrowser'): 0.6, ('memory', 'GNOME Web'): 1.0}
SECOND_WINDOW_BAR_MS = 150
FRAME_LINE = re.compile(rb"first frame at (\d+)")
ASKED_LINE = re.compile(rb"New window asked at (\d+)")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith('/painted'):
            self.server.painted.set()
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)


def descendants(root):
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry, 'rb') as stat:
                fields = stat.read().rsplit(b')', 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError):
            pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open('/proc/%d/smaps_rollup' % pid) as rollup:
                for line in rollup:
                    if line.startswith('Pss:'):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


def end_tree(process):
    pids = descendants(process.pid)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and any(os.path.exists('/proc/%d' % pid) for pid in pids[1:]):
        process.poll()
        time.sleep(0.05)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    process.wait()


def wait_for_frame(log_path, seen, timeout):
    """The monotonic seconds of the next window's first frame and of its request."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(log_path, 'rb') as log:
            text = log.read()
        frames = FRAME_LINE.findall(text)
        if len(frames) > seen:
            asked = ASKED_LINE.findall(text)
            return int(frames[seen]) / 1e6, (int(asked[-1]) / 1e6 if asked else None)
        time.sleep(0.005)
    return None, None


def run_once(server, command, second):
    server.painted.clear()
    home = tempfile.mkdtemp(prefix='startbench-')
    env = dict(os.environ, TALVO_HOME=home, HOME=home, XDG_DATA_HOME=home + '/d', XDG_CONFIG_HOME=home + '/c',
               XDG_CACHE_HOME=home + '/k', G_MESSAGES_DEBUG='Talvo-App')
    log_path = os.path.join(home, 'log')
    result = {}
    with open(log_path, 'wb') as log:
        t0 = time.monotonic()
        # GLib writes debug lines to standard output.
        process = subprocess.Popen(command, env=env, stdout=log, stderr=log, start_new_session=True)
        try:
            if not server.painted.wait(60):
                return result
            result['start'] = (time.monotonic() - t0) * 1000
            time.sleep(SETTLE_SECONDS)
            result['memory'] = pss_kib(descendants(process.pid)) / 1024
            if second:
                with open(log_path, 'rb') as read:
                    seen = len(FRAME_LINE.findall(read.read()))
                t1 = time.monotonic()
                request = subprocess.Popen([command[0], '--new-window'], env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                frame, asked = wait_for_frame(log_path, seen, 20)
                request.wait(20)
                if frame is not None:
                    result['second command'] = (frame - t1) * 1000
                if frame is not None and asked is not None:
                    result['second'] = (frame - asked) * 1000
        finally:
            end_tree(process)
    return result


def summary(values, unit):
    if not values:
        return 'n/a'
    return '%.0f %s (min %.0f, max %.0f, n=%d)' % (statistics.median(values), unit, min(values), max(values),
                                                  len(values))


def main():
    rounds = int(sys.argv[1])
    programs = []
    for entry in sys.argv[2:]:
        name, command = entry.split('=', 1)
        second = name.endswith('+')
        programs.append((name.rstrip('+'), command.split(' '), second))
    server = socketserver.ThreadingTCPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    server.painted = threading.Event()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/' % server.server_address[1]

    results = {name: {'start': [], 'memory': [], 'second': [], 'second command': []} for name, _, _ in programs}
    for round_index in range(rounds):
        # Each round starts with the next program, so none always runs first.
        shift = round_index % len(programs)
        for name, command, second in programs[shift:] + programs[:shift]:
            outcome = run_once(server, [part.replace('{url}', url) for part in command], second)
            for key, value in outcome.items():
                results[name][key].append(value)
            print('round %d %s: %s' % (round_index + 1, name,
                                       ', '.join('%s %.0f' % item for item in sorted(outcome.items())) or 'no page'),
                  flush=True)

    print()
    medians = {}
    for name, _, second in programs:
        row = results[name]
        medians[name] = {key: statistics.median(values) for key, values in row.items() if values}
        print('%s' % name)
        print('  cold start to painted page: %s' % summary(row['start'], 'ms'))
        print('  memory with the page (PSS, all processes): %s' % summary(row['memory'], 'MiB'))
        if second:
            print('  second window, from the running instance taking the request to its first frame: %s'
                  % summary(row['second'], 'ms'))
            print('  second window, from starting `--new-window` (a process that hands the request over): %s'
                  % summary(row['second command'], 'ms'))
    ours = programs[0][0]
    for peer, _, _ in programs[1:]:
        for key, label in (('start', 'cold start'), ('memory', 'memory')):
            a, b = medians[ours].get(key), medians[peer].get(key)
            if a and b:
                bar = RATIO_BARS.get((key, peer))
                verdict = '' if bar is None else ' (bar %.1fx: %s)' % (bar, 'met' if a / b <= bar else 'NOT met')
                print('ratio %s/%s %s (median): %.2f%s' % (ours, peer, label, a / b, verdict))
    if programs[0][2] and 'second' in medians[ours]:
        second = medians[ours]['second']
        print('second window (median): %.0f ms (bar %d ms: %s)' % (second, SECOND_WINDOW_BAR_MS,
                                                                 'met' if second <= SECOND_WINDOW_BAR_MS else 'NOT met'))


main()
