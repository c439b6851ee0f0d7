#!/usr/bin/env python3
"""End-to-end: Korvanel ended from outside, as a logout, a closed terminal or Ctrl+C ends it.

Starts the installed program under Xvfb and sends it real signals while a run is under way:
  - SIGTERM (a desktop's logout) after some answers: the journal gets its end line ("quit"),
    the process ends by SIGTERM, and the next start offers no interrupted run;
  - SIGHUP with answers still waiting for their turn: every one of them is recorded first;
  - SIGINT: the same end line;
  - SIGTERM while the offer to continue an interrupted run is open: the run is offered again at
    the next start (a logout is no answer);
  - a second signal while the program is still ending ends it at once: the journal's folder is
    a small tmpfs, full before START, so that the answers and the end line cannot be written,
    and the message that says so at the end stays open until a second SIGTERM ends the program
    (needs root to mount; skipped otherwise);
  - two signals at once (the program stopped while both arrive): the second ends it at once,
    without the end line.
"""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from operator_run import (CONTINUE_TITLE, MAIN_TITLE, NEW_PREFS, Failure,  # noqa: E402
                          run_scenarios, wait_for)

JOURNAL_MESSAGE_TITLE = "Run Journal"


def start_run(desktop):
    """Past the start-up reading of PREFS (keys y and n, method 2), START by Return."""
    main = desktop.wait_window(MAIN_TITLE)
    time.sleep(1.5)
    desktop.key(main, "Return")
    return main


def journal_lines(session):
    _, files = session.journal_rows()
    if len(files) != 1:
        raise Failure(f"{len(files)} journals, expected one")
    return files[0].read_text().splitlines()


def expect_ended_by(session, number, timeout=20):
    code = session.app.wait(timeout=timeout)
    if code != -number:
        raise Failure(f"korvanel exited with {code}, expected the end by {signal.strsignal(number)}")


def expect_end_line(session):
    last = journal_lines(session)[-1]
    if not (last.startswith("# ended,") and last.endswith(",quit")):
        raise Failure(f"the journal ends with {last!r}, not with the end line of a quit")


def expect_no_offer(desktop, session):
    """The next start offers no interrupted run, and Quit ends it."""
    again = session.restart()
    try:
        main = desktop.wait_window(MAIN_TITLE)
        time.sleep(3)  # the offer would come with the start-up reading of PREFS, at one second
        if desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{CONTINUE_TITLE}$",
                       check=False):
            raise Failure("the next start offers the run ended from outside as interrupted")
        desktop.key(main, "ctrl+q")
        if again.app.wait(timeout=15) != 0:
            raise Failure(f"korvanel exited with {again.app.returncode} after Ctrl+Q")
    finally:
        again.stop()


def answer(desktop, main, session, keys):
    desktop.key(main, *keys)
    session.wait_answers(len(keys))


def logout_ends_the_run(desktop, session):
    """Five answers, SIGTERM: the end line, the end by SIGTERM, no offer at the next start."""
    main = start_run(desktop)
    answer(desktop, main, session, "nynny")
    session.app.send_signal(signal.SIGTERM)
    expect_ended_by(session, signal.SIGTERM)
    if len(session.journal_rows()[0]) != 5:
        raise Failure("the answers in the journal changed at the end")
    expect_end_line(session)
    expect_no_offer(desktop, session)


def hangup_records_the_answers_waiting(desktop, session):
    """Ten answers typed faster than they are taken (half a second each), SIGHUP while most
    still wait: all ten are recorded before the end line."""
    main = start_run(desktop)
    desktop.focus(main)
    desktop.run("xdotool", "key", "--delay", "5", *"ynynynynyn")
    session.wait_answers(1)
    time.sleep(0.5)  # the keys have reached the program; most wait for their turn
    if len(session.journal_rows()[0]) >= 10:
        raise Failure("all answers were taken before the signal; nothing was waiting")
    session.app.send_signal(signal.SIGHUP)
    expect_ended_by(session, signal.SIGHUP)
    got = [int(row["response"]) for row in session.journal_rows()[0]]
    if got != [1, 0] * 5:
        raise Failure(f"after SIGHUP the journal holds the responses {got}, expected ten")
    expect_end_line(session)


def interrupt_ends_the_run(desktop, session):
    """Ctrl+C in the terminal the program was started from: SIGINT ends it as Quit does."""
    main = start_run(desktop)
    answer(desktop, main, session, "yyn")
    session.app.send_signal(signal.SIGINT)
    expect_ended_by(session, signal.SIGINT)
    expect_end_line(session)
    expect_no_offer(desktop, session)


def logout_during_the_offer_is_no_answer(desktop, session):
    """A run killed with SIGKILL is offered at the next start; a logout while the offer is open
    leaves it to be offered again."""
    main = start_run(desktop)
    answer(desktop, main, session, "ny")
    session.app.send_signal(signal.SIGKILL)
    session.app.wait(timeout=10)
    for _ in range(2):
        offered = session.restart()
        try:
            desktop.wait_window(CONTINUE_TITLE)
            offered.app.send_signal(signal.SIGTERM)
            expect_ended_by(offered, signal.SIGTERM)
        finally:
            offered.stop()
    if "# ended" in "\n".join(journal_lines(session)):
        raise Failure("the interrupted run's journal got an end line without being continued")


def mount_small_data_folder(session):
    """The program's data folder (the journals) on a tmpfs of 64 KiB; None without root."""
    if os.geteuid() != 0:
        return None
    data = session.home / ".local/share"
    data.mkdir(parents=True, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(data)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise Failure(f"mount tmpfs: {result.stderr.strip()}")
    return data


def fill(folder):
    """Writes a file into the folder until the file system is full."""
    with open(folder / "filler", "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"\0" * 4096)
        except OSError:
            pass


def second_signal_while_ending(desktop, session):
    """The journal's disk is full before START, so neither the answers nor the end line can be
    written, and ending waits on the message that says so; a second SIGTERM ends the program at
    once."""
    session.stop()
    data = mount_small_data_folder(session)
    if data is None:
        print("e2e: skipped (needs root to mount a tmpfs): a second signal while ending")
        return
    try:
        ending = session.restart()
        try:
            main = desktop.wait_window(MAIN_TITLE)
            fill(data)
            start_run(desktop)
            desktop.key(main, "y", "n", "y")  # answers the full disk cannot take: it says so
            told = desktop.wait_window(JOURNAL_MESSAGE_TITLE)
            desktop.key(told, "Return")
            desktop.wait_gone(JOURNAL_MESSAGE_TITLE)
            ending.app.send_signal(signal.SIGTERM)
            desktop.wait_window(JOURNAL_MESSAGE_TITLE)
            time.sleep(0.5)
            if ending.app.poll() is not None:
                raise Failure(f"korvanel ended with {ending.app.returncode} while its message "
                              "was open")
            ending.app.send_signal(signal.SIGTERM)
            expect_ended_by(ending, signal.SIGTERM, timeout=5)
        finally:
            ending.stop()
    finally:
        subprocess.run(["umount", "-l", str(data)], capture_output=True)


def two_signals_at_once(desktop, session):
    """SIGTERM and SIGINT arrive together (the program stopped meanwhile): the second ends it at
    once, by its own default action, before any end line is written."""
    main = start_run(desktop)
    answer(desktop, main, session, "ny")
    session.app.send_signal(signal.SIGSTOP)
    session.app.send_signal(signal.SIGTERM)
    session.app.send_signal(signal.SIGINT)
    session.app.send_signal(signal.SIGCONT)
    code = session.app.wait(timeout=10)
    if code not in (-signal.SIGTERM, -signal.SIGINT):
        raise Failure(f"korvanel exited with {code} after two signals")
    if any(line.startswith("# ended") for line in journal_lines(session)):
        raise Failure("the journal got an end line although the second signal ended it at once")


SCENARIOS = [
    ("SIGTERM (a logout) ends the run as Quit does", logout_ends_the_run, NEW_PREFS),
    ("SIGHUP records the answers still waiting", hangup_records_the_answers_waiting, NEW_PREFS),
    ("SIGINT ends the run as Quit does", interrupt_ends_the_run, NEW_PREFS),
    ("a logout during the offer to continue is no answer", logout_during_the_offer_is_no_answer,
     NEW_PREFS),
    ("a second signal while ending ends the program at once", second_signal_while_ending,
     NEW_PREFS),
    ("two signals at once: the second ends the program at once", two_signals_at_once, NEW_PREFS),
]


def main():
    return run_scenarios(SCENARIOS, "korvanel-e2e-end-")


if __name__ == "__main__":
    sys.exit(main())
