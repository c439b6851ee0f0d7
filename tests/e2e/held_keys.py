#!/usr/bin/env python3
"""End-to-end: the keys of a run, in a real X server, as an operator and a foot switch send them.

Starts the installed program under Xvfb with X's key repeat on, and checks in the run journal
what the keys recorded:
  - a key held down for two seconds while every processor is busy is one answer (X repeats a
    held key as release and press pairs, which a loaded machine may deliver unmarked);
  - two different keys pressed and released in quick succession are two answers, and so is a
    quick double tap of one key;
  - the keys of a foot switch or a clicker (Page Down, F5), which type no character, answer;
  - Quit with answers still waiting for their turn records every one of them.
"""

import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from operator_run import MAIN_TITLE, NEW_PREFS, Failure, run_scenarios  # noqa: E402

HOLD_SECONDS = 2


def prefs(success, failure):
    """PREFS with these key codes, volumes 0, 100, 100, method 2."""
    return f"PESTPREFS\t0\t100\t100\t{success}\t{failure}\t0\t0\t0\t1\t0\t0\tENDOFFILE".encode()


class BusyProcessors:
    """A CPU-bound helper process on every processor, while the block runs."""

    def __enter__(self):
        self.helpers = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                        for _ in range(os.cpu_count() or 1)]
        return self

    def __exit__(self, *exc):
        for helper in self.helpers:
            helper.kill()
            helper.wait()


def responses(session):
    return [int(row["response"]) for row in session.journal_rows()[0]]


def settled_responses(session, quiet=2.0):
    """The responses once no new answer has come for `quiet` seconds."""
    got = responses(session)
    still_since = time.monotonic()
    while time.monotonic() - still_since < quiet:
        time.sleep(0.2)
        now = responses(session)
        if now != got:
            got, still_since = now, time.monotonic()
    return got


def expect_responses(session, expected, what):
    session.wait_answers(len(expected))
    got = settled_responses(session)
    if got != expected:
        raise Failure(f"{what}: the journal holds the responses {got}, expected {expected}")


def key_repeat_on(desktop):
    desktop.run("xset", "r", "on")
    if "auto repeat:  on" not in desktop.run("xset", "q"):
        raise Failure("X's key repeat is not on")


def start_run(desktop, main):
    """Past the start-up reading of PREFS, START by Return."""
    time.sleep(1.5)
    desktop.key(main, "Return")


def hold(desktop, main, key, seconds):
    desktop.focus(main)
    desktop.run("xdotool", "keydown", key)
    time.sleep(seconds)
    desktop.run("xdotool", "keyup", key)


def held_key_on_a_busy_machine(desktop, session):
    """Keys y and n held two seconds each, every processor busy: two answers."""
    main = desktop.wait_window(MAIN_TITLE)
    key_repeat_on(desktop)
    start_run(desktop, main)
    with BusyProcessors():
        hold(desktop, main, "y", HOLD_SECONDS)
        time.sleep(1)
        hold(desktop, main, "n", HOLD_SECONDS)
    expect_responses(session, [1, 0], "two keys held down")


def quick_keys(desktop, session):
    """Two different keys in quick succession, then a quick double tap: four answers."""
    main = desktop.wait_window(MAIN_TITLE)
    key_repeat_on(desktop)
    start_run(desktop, main)
    with BusyProcessors():
        desktop.focus(main)
        desktop.run("xdotool", "key", "--delay", "1", "y", "n")
        desktop.run("xdotool", "key", "--delay", "30", "n", "n")
    expect_responses(session, [1, 0, 0, 0], "y n, then n n, typed quickly")


def foot_switch(desktop, session):
    """Success Page Down, failure F5: the keys a foot switch and a clicker send."""
    main = desktop.wait_window(MAIN_TITLE)
    start_run(desktop, main)
    desktop.key(main, "Next", "F5", "Shift_L", "F6", "KP_Next", "shift+F5")
    expect_responses(session, [1, 0, 1, 0], "Page Down, F5, Shift, F6, keypad Page Down, Shift+F5")


def quit_with_answers_waiting(desktop, session):
    """Ten answers typed faster than they are taken, then Ctrl+Q: all ten in the journal."""
    main = desktop.wait_window(MAIN_TITLE)
    start_run(desktop, main)
    desktop.focus(main)
    desktop.run("xdotool", "key", "--delay", "5", *"mnmnmnmnmn", "ctrl+q")
    code = session.app.wait(timeout=15)
    if code != 0:
        raise Failure(f"korvanel exited with {code} after Ctrl+Q")
    got = responses(session)
    if got != [1, 0] * 5:
        raise Failure(f"after Quit the journal holds the responses {got}, expected ten")


SCENARIOS = [
    ("a key held down on a busy machine is one answer", held_key_on_a_busy_machine, NEW_PREFS),
    ("keys in quick succession are one answer each", quick_keys, NEW_PREFS),
    ("a foot switch's Page Down and a clicker's F5 answer", foot_switch, prefs(1200105, 1200005)),
    ("Quit with answers waiting records them all", quit_with_answers_waiting,
     prefs(ord("m"), ord("n"))),
]


def main():
    return run_scenarios(SCENARIOS, "korvanel-e2e-keys-")


if __name__ == "__main__":
    sys.exit(main())
