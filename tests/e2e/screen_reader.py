#!/usr/bin/env python3
"""End-to-end: a run followed with a screen reader's ears and driven by keyboard alone.

Installs the program into a temporary prefix and starts it under Xvfb with a session bus of its
own, the accessibility bus of at-spi2-core behind it, and Qt's bridge to it switched on
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). This test listens as assistive technology does
(AT-SPI, through libatspi): it hears the next output announced after each answer and the MT
estimate once there is one; it finds the readouts named by what they are with their values, and
none of the fields the window never uses. Mid-run it reaches Print/Save and Reset by keyboard
(Alt+R, then P or R), and an answer key pressed in the output window is an answer of the run.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from operator_run import MAIN_TITLE, Desktop, Failure, Session, install, wait_for  # noqa: E402

# Keys y and n, volumes 0, 100, 100, method 2: the first output is 45.
PREFS = b"PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE"
NAME_CHANGED = "object:property-change:accessible-name"
UNUSED_FIELDS = ("History heading",)  # EditField5's name; the hidden fields have none of theirs


class AccessibleDesktop(Desktop):
    """The X server with a session bus whose accessibility bus the program and this test meet
    on."""

    def __init__(self, workdir):
        super().__init__(workdir)
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            env=super().env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        if not self.address:
            raise Failure("the session bus did not start")

    def env(self):
        env = super().env()
        env.update(DBUS_SESSION_BUS_ADDRESS=self.address, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        return env

    def close(self):
        self.bus.terminate()
        try:
            self.bus.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.bus.kill()
        super().close()


class Ears:
    """What assistive technology hears: the names objects announce, through libatspi."""

    def __init__(self, desktop):
        os.environ["DISPLAY"] = desktop.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.address
        # Imported here: the buses above must be named before libatspi starts.
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.atspi, self.glib = Atspi, GLib
        Atspi.init()
        self.heard = []
        self.listener = Atspi.EventListener.new(self._hear)
        self.listener.register(NAME_CHANGED)

    def _hear(self, event):
        try:
            self.heard.append((event.source.get_role_name(), event.source.get_name()))
        except Exception:  # an object gone by the time the event is read
            pass

    def listen(self, seconds):
        context = self.glib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.iteration(False):
                pass
            time.sleep(0.02)

    def wait_to_hear(self, pattern, what, timeout=15):
        """The first name heard since the last clear that matches `pattern`."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.listen(0.1)
            for _, name in self.heard:
                if re.fullmatch(pattern, name or ""):
                    return name
        raise Failure(f"heard no {what} ({pattern}); heard {[n for _, n in self.heard]}")

    def application(self, name, timeout=20):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.listen(0.2)
            desktop = self.atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_name() == name:
                    return app
        raise Failure(f"no application {name!r} on the accessibility bus")

    def names_under(self, root, limit=2000):
        """Every (role, name) of the tree under `root`, as a reader walks it."""
        found, stack = [], [root]
        while stack and len(found) < limit:
            node = stack.pop()
            try:
                found.append((node.get_role_name(), node.get_name()))
                stack.extend(node.get_child_at_index(i) for i in range(node.get_child_count()))
            except Exception:
                continue
        return found


def journal_lines(session):
    files = sorted((session.home / ".local/share/korvanel/runs").glob("*.csv"))
    return files[-1].read_text().splitlines() if files else []


def answers_in_journal(session):
    return sum(1 for line in journal_lines(session) if line[:1].isdigit())


def press(desktop, window, *keys):
    desktop.key(window, *keys)


def choose_from_menu(desktop, window, menu_key, item_key):
    """Alt and the menu's access key, then, once the menu is open, the item's."""
    desktop.key(window, f"alt+{menu_key}")
    time.sleep(0.7)
    desktop.run("xdotool", "key", item_key)  # to the open menu: no window is focused again


def followed_by_ear(desktop, session, ears):
    main = desktop.wait_window(MAIN_TITLE)
    app = ears.application("korvanel")
    time.sleep(1.5)  # past the start-up reading of PREFS
    press(desktop, main, "Return")  # START
    ears.wait_to_hear(r"Next output: 45", "the first output")

    # After each answer the next output is heard; from the fourth on the MT estimate too.
    for number, key in enumerate("nyny", start=1):
        ears.listen(0.3)  # what was still on its way belongs to the step before
        ears.heard.clear()
        press(desktop, main, key)
        wait_for(lambda: answers_in_journal(session) >= number, f"answer {number} in the journal")
        ears.wait_to_hear(r"Next output: \d+", f"the next output after answer {number}")
    ears.wait_to_hear(r"MT estimate: 54\.64", "the MT estimate after the fourth answer")

    names = ears.names_under(app)
    for expected in (r"Next output: 55", r"MT estimate: 54\.64",
                     r"Confidence interval: 47\.43 - 60\.52", r"Trial history",
                     r"This run: no subject"):
        if not any(re.fullmatch(expected, name or "") for _, name in names):
            raise Failure(f"no object named {expected!r} in the window's tree")
    for unused in UNUSED_FIELDS:
        if any(name == unused for _, name in names):
            raise Failure(f"the unused field {unused!r} is offered to assistive technology")

    # Print/Save by keyboard mid-run: the output window comes, and an answer key pressed there
    # is an answer of the run.
    choose_from_menu(desktop, main, "r", "p")
    output = desktop.wait_window("Output")
    press(desktop, output, "y")
    wait_for(lambda: answers_in_journal(session) == 5, "the answer typed in the output window")

    # Reset by keyboard mid-run: the journal ends with Reset, START is ready again.
    choose_from_menu(desktop, main, "r", "r")
    wait_for(lambda: any(line.startswith("# ended,") and line.endswith(",reset")
                         for line in journal_lines(session)), "the journal's end line of Reset")
    if answers_in_journal(session) != 5:
        raise Failure(f"the journal holds {answers_in_journal(session)} answers, expected 5")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=Path)
    args = parser.parse_args()

    workdir = Path(tempfile.mkdtemp(prefix="korvanel-screen-reader-"))
    program = install(args.build_dir, workdir / "prefix")
    desktop = AccessibleDesktop(workdir)
    session = None
    try:
        ears = Ears(desktop)
        session = Session(desktop, program, workdir / "session", PREFS)
        followed_by_ear(desktop, session, ears)
        print("e2e: passed: a run followed with a screen reader, driven by keyboard")
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"e2e: FAILED: {failure}", file=sys.stderr)
        print(f"e2e: screenshot {desktop.screenshot('failure')}", file=sys.stderr)
        if session:
            session.stop()
            print("e2e: program stderr:\n" + session.stderr_path.read_text(), file=sys.stderr)
        return 1
    finally:
        if session:
            session.stop()
        desktop.close()
    shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
