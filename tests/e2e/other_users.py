#!/usr/bin/env python3
"""End-to-end: another user can neither stop nor fool a start of Korvanel, and two starts of
one user meet whatever their environment.

Runs the installed program under Xvfb as a user of its own (made with useradd), while a second
user made the same way plants what an attacker would:
  - a program listening at the temporary folder's name that the socket once had, and another
    in a runtime folder of the second user's that the first user's environment names: the
    start opens its window and knocks on neither;
  - a folder at that old name: two starts of the first user, one with a runtime folder and one
    without, still meet (one window, the later start ends with 0);
  - a link at the meeting place beside the journals, to a folder of the second user's where a
    program listens: the link is not followed, nothing there is knocked on, the start runs and
    says on stderr why it runs without the check.
Needs root (useradd, runuser); exits 77 (skipped) otherwise.
"""

import argparse
import hashlib
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from operator_run import MAIN_TITLE, NEW_PREFS, Desktop, Failure, install, wait_for  # noqa: E402

OPERATOR = "korvanel-e2e-op"
OTHER = "korvanel-e2e-other"
SKIPPED = 77
# The system's Python, which every user may run (the tests' own may lie in root's home).
USERS_PYTHON = "/usr/bin/python3"

# Run as the other user: listens on the socket at argv[1] and prints "knocked" for every
# connection until it is terminated.
LISTENER = """
import os, signal, socket, sys
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o777)
listener.listen(8)
print("listening", flush=True)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
while True:
    connection, _ = listener.accept()
    print("knocked", flush=True)
    connection.close()
"""


def ensure_user(name):
    try:
        return pwd.getpwnam(name)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                        "/usr/sbin/nologin", name], check=True, capture_output=True)
        return pwd.getpwnam(name)


def own(path, user):
    os.chown(path, user.pw_uid, user.pw_gid)


class Listener:
    """A program of the other user's listening on a socket at `path`."""

    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen(
            ["runuser", "-u", OTHER, "--", USERS_PYTHON, "-c", LISTENER, str(path)],
            stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "listening":
            raise Failure(f"the other user's program could not listen at {path}")

    def knocks(self):
        self.process.terminate()
        out, _ = self.process.communicate(timeout=10)
        return out.count("knocked")


class OperatorSession:
    """Starts of the installed program as the operator's user, in a home of that user's."""

    def __init__(self, desktop, program, root, operator):
        self.desktop = desktop
        self.program = program
        self.home = root / "home"
        self.folder = root / "work"
        for folder in (root, self.home, self.folder):
            folder.mkdir(parents=True, exist_ok=True)
            own(folder, operator)
        (self.folder / "PREFS").write_bytes(NEW_PREFS)
        own(self.folder / "PREFS", operator)
        self.stderr_path = root / "korvanel.stderr"
        self.started = []

    def start(self, runtime=None):
        env = {key: value for key, value in self.desktop.env().items()
               if not key.startswith("XDG_")}
        env.update(HOME=str(self.home), TMPDIR="/tmp")
        if runtime is not None:
            env["XDG_RUNTIME_DIR"] = str(runtime)
        # The environment as given (-p), HOME included, for the operator's user.
        command = ["runuser", "-p", "-u", OPERATOR, "--", str(self.program)]
        with open(self.stderr_path, "a") as stderr:
            app = subprocess.Popen(command, cwd=self.folder, env=env, stdout=subprocess.DEVNULL,
                                   stderr=stderr)
        self.started.append(app)
        return app

    def stderr(self):
        return self.stderr_path.read_text() if self.stderr_path.exists() else ""

    def stop(self):
        for app in self.started:
            if app.poll() is None:
                app.kill()
                app.wait(timeout=10)


def main_windows(desktop):
    found = desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{MAIN_TITLE}$",
                        check=False)
    return found.split()


def expect_running_window(desktop, app):
    main = desktop.wait_window(MAIN_TITLE)
    time.sleep(2)
    if app.poll() is not None:
        raise Failure(f"the start ended with {app.returncode} instead of running")
    return main


def quit_program(desktop, main, app):
    desktop.key(main, "ctrl+q")
    if app.wait(timeout=15) != 0:
        raise Failure(f"korvanel exited with {app.returncode} after Ctrl+Q")
    desktop.wait_gone(MAIN_TITLE)


def old_socket_name(operator, home):
    """The name in the temporary folder where the socket once lay without a runtime folder."""
    digest = hashlib.sha256(str(home).encode()).hexdigest()[:16]
    return Path("/tmp") / f"korvanel-{operator.pw_uid}-{digest}.socket"


def others_listening_programs_stop_nothing(desktop, session, operator, other, root):
    old = old_socket_name(operator, session.home)
    runtime = root / "others-runtime"
    runtime.mkdir()
    own(runtime, other)
    runtime.chmod(0o777)
    listeners = [Listener(old), Listener(runtime / "korvanel.socket")]
    try:
        for environment in (None, runtime):
            app = session.start(runtime=environment)
            main = expect_running_window(desktop, app)
            quit_program(desktop, main, app)
    finally:
        knocks = sum(listener.knocks() for listener in listeners)
        old.unlink(missing_ok=True)
    if knocks:
        raise Failure(f"the operator's starts knocked {knocks} times on the other user's programs")


def starts_meet_whatever_their_environment(desktop, session, operator, other, root):
    old = old_socket_name(operator, session.home)
    old.mkdir()
    own(old, other)
    runtime = root / "own-runtime"
    runtime.mkdir(mode=0o700)
    own(runtime, operator)
    try:
        first = session.start(runtime=runtime)
        main = expect_running_window(desktop, first)
        second = session.start(runtime=None)
        if second.wait(timeout=20) != 0:
            raise Failure(f"the start without a runtime folder ended with {second.returncode}")
        time.sleep(1)
        if len(main_windows(desktop)) != 1 or first.poll() is not None:
            raise Failure("two starts of one user, one with a runtime folder and one without, "
                          "did not meet")
        quit_program(desktop, main, first)
    finally:
        old.rmdir()


def a_link_at_the_meeting_place_is_not_followed(desktop, session, operator, other, root):
    trap = root / "others-folder"
    trap.mkdir()
    own(trap, other)
    trap.chmod(0o777)
    listener = Listener(trap / "socket")
    place = session.home / ".local/share/korvanel/running"
    place.parent.mkdir(parents=True, exist_ok=True)
    for folder in (session.home / ".local", session.home / ".local/share", place.parent):
        own(folder, operator)
    place.symlink_to(trap)
    try:
        app = session.start()
        main = expect_running_window(desktop, app)
        quit_program(desktop, main, app)
    finally:
        knocks = listener.knocks()
    if knocks:
        raise Failure("the start knocked on a program behind a link at its meeting place")
    if not place.is_symlink():
        raise Failure("the link at the meeting place was replaced")
    if f"{place}: a symbolic link stands there" not in session.stderr():
        raise Failure(f"stderr does not say why the start runs unguarded:\n{session.stderr()}")


SCENARIOS = [
    ("another user's listening programs neither stop nor fool a start",
     others_listening_programs_stop_nothing),
    ("two starts of one user meet, with a runtime folder and without",
     starts_meet_whatever_their_environment),
    ("a link at the meeting place is not followed", a_link_at_the_meeting_place_is_not_followed),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=Path)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("e2e: skipped: making users and running as them needs root")
        return SKIPPED
    operator, other = ensure_user(OPERATOR), ensure_user(OTHER)

    workdir = Path(tempfile.mkdtemp(prefix="korvanel-e2e-users-"))
    workdir.chmod(0o755)  # the operator's user runs the program installed here
    program = install(args.build_dir, workdir / "prefix")
    desktop = Desktop(workdir)
    passed = failed = 0
    try:
        for number, (name, scenario) in enumerate(SCENARIOS, start=1):
            root = workdir / f"session{number}"
            session = OperatorSession(desktop, program, root, operator)
            try:
                scenario(desktop, session, operator, other, root)
                passed += 1
                print(f"e2e: passed: {name}")
            except (Failure, subprocess.TimeoutExpired) as failure:
                failed += 1
                shot = desktop.screenshot("failure")
                print(f"e2e: FAILED: {name}: {failure}", file=sys.stderr)
                print(f"e2e: screenshot {shot}", file=sys.stderr)
                print("e2e: program stderr:\n" + session.stderr(), file=sys.stderr)
            finally:
                session.stop()
    finally:
        desktop.close()
    print(f"e2e: {passed} passed, {failed} failed")
    if failed == 0:
        shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
