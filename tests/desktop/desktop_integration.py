#!/usr/bin/env python3
"""The program as the Linux desktop sees it: its desktop entry and software-centre
metadata pass the freedesktop validators, the command line answers --version and
--help, the desktop entry's window actions reach a running instance, and an
install into a temporary prefix runs from there.

Needs an X display (CTest runs it under the suites' Xvfb). The running-instance
case starts a D-Bus session of its own, so no other program on the caller's bus
takes the windows.

Usage: desktop_integration.py <TalvoBrowser program> <build folder> <desktop entry> <metainfo> <version>
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM, BUILD, ENTRY, METAINFO, VERSION = sys.argv[1:6]
APP_ID = "org.talvobrowser.TalvoBrowser"
WAIT_LIMIT = 60.0


def wait_until(condition, what):
    deadline = time.monotonic() + WAIT_LIMIT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError(f"gave up waiting: {what}")


def private_environment(folder, talvo_home=True):
    env = dict(os.environ)
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env[name] = os.path.join(folder, name.lower())
        os.makedirs(env[name], exist_ok=True)
    if talvo_home:
        env["TALVO_HOME"] = os.path.join(folder, "talvo")
    else:
        env.pop("TALVO_HOME", None)
    env["TALVO_AUDIO_SINK"] = "fakesink"
    return env


def run(arguments, env=None):
    return subprocess.run(arguments, env=env, capture_output=True, text=True, timeout=WAIT_LIMIT)


class Validators(unittest.TestCase):
    def test_desktop_entry_passes_the_validator_with_its_actions_and_translations(self):
        result = run(["desktop-file-validate", ENTRY])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "validator hints")
        with open(ENTRY, encoding="utf-8") as entry:
            text = entry.read()
        self.assertIn("Actions=new-window;new-private-window;", text)
        self.assertIn("Exec=TalvoBrowser --new-window", text)
        self.assertIn("Exec=TalvoBrowser --private-window", text)
        self.assertRegex(text, r"\nComment\[zh_CN\]=\S")

    def test_metainfo_passes_the_validator_and_names_the_program_version(self):
        result = run(["appstreamcli", "validate", "--no-net", "--pedantic", METAINFO])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(METAINFO, encoding="utf-8") as metainfo:
            text = metainfo.read()
        self.assertIn(f'<release version="{VERSION}"', text)
        self.assertIn(f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>", text)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="talvo-desktop-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_version_and_help(self):
        env = private_environment(self.folder)
        version = run([PROGRAM, "--version"], env)
        self.assertEqual((version.returncode, version.stdout), (0, f"TalvoBrowser {VERSION}\n"), version.stderr)
        helped = run([PROGRAM, "--help"], dict(env, LANGUAGE="en", LANG="C.UTF-8"))
        self.assertEqual(helped.returncode, 0, helped.stderr)
        for option in ("--version", "--new-window", "--private-window", "--emulator-validation"):
            self.assertIn(option, helped.stdout)
        self.assertIn("Open a new private window", helped.stdout)
        # The options are described in the program's language, taken from the system's.
        chinese = run([PROGRAM, "--help"], dict(env, LANGUAGE="zh_CN", LANG="zh_CN.UTF-8"))
        self.assertEqual(chinese.returncode, 0, chinese.stderr)
        self.assertIn("--private-window", chinese.stdout)
        self.assertIn("打开新的无痕窗口", chinese.stdout)
        self.assertNotIn("Open a new private window", chinese.stdout)
        # The emulator's launch argument keeps its one-dash spelling.
        validating = run([PROGRAM, "-emulator-validation", "--version"], env)
        self.assertEqual(validating.returncode, 0, validating.stderr)
        wrong = run([PROGRAM, "--no-such-option"], env)
        self.assertNotEqual(wrong.returncode, 0)
        self.assertIn("no-such-option", wrong.stderr)

    def test_version_and_help_need_no_display(self):
        # As over ssh or in a package build: no X or Wayland display to open.
        env = private_environment(self.folder)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        version = run([PROGRAM, "--version"], env)
        self.assertEqual((version.returncode, version.stdout), (0, f"TalvoBrowser {VERSION}\n"), version.stderr)
        for asking in (["--help"], ["--new-window", "--help"], ["-emulator-validation", "--version"]):
            answer = run([PROGRAM] + asking, dict(env, LANGUAGE="en", LANG="C.UTF-8"))
            self.assertEqual(answer.returncode, 0, answer.stderr)
            self.assertNotIn("display", answer.stderr.lower())
        helped = run([PROGRAM, "--help"], dict(env, LANGUAGE="en", LANG="C.UTF-8"))
        self.assertIn("--private-window", helped.stdout)
        self.assertIn("Open a new private window", helped.stdout)

    def test_window_actions_and_files_reach_the_running_instance(self):
        # Every XDG folder goes to the temporary folder, on a bus of this test's own;
        # with TALVO_HOME the instance is that folder's own.
        script = os.path.join(self.folder, "session.py")
        with open(script, "w") as out:
            out.write(SESSION_SCRIPT)
        book = os.path.join(self.folder, "book.txt")
        with open(book, "w") as out:
            out.write("Chapter 1\n\nA short book handed to the running browser.\n")
        for talvo_home in (False, True):
            with self.subTest(talvo_home=talvo_home):
                env = private_environment(os.path.join(self.folder, f"home-{talvo_home}"), talvo_home)
                app_id = "org.talvobrowser.TalvoBrowser"
                if talvo_home:
                    os.makedirs(env["TALVO_HOME"], exist_ok=True)
                    digest = hashlib.sha256(os.path.realpath(env["TALVO_HOME"]).encode()).hexdigest()
                    app_id += ".Home" + digest[:16]
                # Output to a file, not a pipe: a service the private session started (the accessibility
                # registry) can outlive the session with its output open, and a pipe is read to its end.
                said = os.path.join(self.folder, f"session-{talvo_home}.out")
                with open(said, "w") as out:
                    result = subprocess.run(["dbus-run-session", "--", sys.executable, script, PROGRAM, app_id, book],
                                            env=env, stdout=out, stderr=subprocess.STDOUT, timeout=WAIT_LIMIT * 4)
                with open(said, errors="replace") as out:
                    self.assertEqual(result.returncode, 0, out.read())


# Runs inside the private D-Bus session: a first instance, then the two actions
# as the desktop's launcher runs them; the first instance's exported windows count.
SESSION_SCRIPT = r'''
import re, subprocess, sys, time
program, app_id, book = sys.argv[1:4]
path = "/" + app_id.replace(".", "/")

def windows():
    result = subprocess.run(["gdbus", "introspect", "--session", "--dest", app_id, "--object-path", path + "/window"],
                            capture_output=True, text=True)
    return len(re.findall(r"^\s+node \d+ ", result.stdout, re.MULTILINE))

def wait_for(count, what):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if windows() == count:
            return
        if first.poll() is not None:
            sys.exit(f"the first instance ended while waiting for {what}")
        time.sleep(0.1)
    sys.exit(f"gave up waiting for {what}: {windows()} windows")

first = subprocess.Popen([program])
try:
    wait_for(1, "the first window")
    for option, count in (("--new-window", 2), ("--private-window", 3)):
        launched = subprocess.run([program, option], capture_output=True, text=True, timeout=60)
        if launched.returncode != 0:
            sys.exit(f"{option} failed: {launched.stderr}")
        wait_for(count, option)
    # A file given to a second start goes to the running instance: that start ends at once.
    opened = subprocess.run([program, book], capture_output=True, text=True, timeout=60)
    if opened.returncode != 0:
        sys.exit(f"opening a file failed: {opened.stderr}")
    if first.poll() is not None:
        sys.exit("the first instance ended when a file was handed to it")
    subprocess.run(["gdbus", "call", "--session", "--dest", app_id, "--object-path", path,
                    "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}"], capture_output=True)
    first.wait(timeout=60)
finally:
    if first.poll() is None:
        first.kill()
'''


class InstalledTree(unittest.TestCase):
    def test_install_into_a_prefix_and_run_from_there(self):
        prefix = tempfile.mkdtemp(prefix="talvo-prefix-")
        self.addCleanup(shutil.rmtree, prefix, True)
        installed = run(["cmake", "--install", BUILD, "--prefix", prefix])
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        files = sorted(os.path.relpath(os.path.join(root, name), prefix)
                       for root, _, names in os.walk(prefix) for name in names)
        for expected in ("bin/TalvoBrowser", f"share/applications/{APP_ID}.desktop",
                         f"share/metainfo/{APP_ID}.metainfo.xml",
                         f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                         f"share/icons/hicolor/symbolic/apps/{APP_ID}-symbolic.svg"):
            self.assertIn(expected, files)
        self.assertTrue(any(re.fullmatch(r"libexec/talvo/talvo-grivlo", name) for name in files), files)
        self.assertIn("libexec/talvo/talvo-filter-compiler", files)
        # Shared libraries only in the private folder, never in the public one.
        public = [name for name in files if re.fullmatch(r"lib[^/]*/[^/]*\.so[.0-9]*", name)]
        self.assertEqual(public, [])
        private = [name for name in files if re.fullmatch(r"lib[^/]*/talvo/lib[^/]*\.so", name)]
        self.assertGreaterEqual(len(private), 7, files)

        program = os.path.join(prefix, "bin", "TalvoBrowser")
        env = private_environment(prefix)
        env.pop("LD_LIBRARY_PATH", None)
        libraries = run(["ldd", program], env)
        for line in libraries.stdout.splitlines():
            if os.path.realpath(BUILD) in line or "not found" in line:
                self.fail(f"the installed program loads {line.strip()}")
        version = run([program, "--version"], env)
        self.assertEqual((version.returncode, version.stdout), (0, f"TalvoBrowser {VERSION}\n"), version.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
