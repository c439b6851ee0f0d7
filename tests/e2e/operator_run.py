#!/usr/bin/env python3
"""End-to-end: an operator's first day with Korvanel, in a real X server.

Installs the program into a temporary prefix, starts it with no PREFS file in an empty working
folder under Xvfb, and drives it only from outside with xdotool, as an operator would: the
preferences dialog of the first start (method 1 chosen, OK), a method-1 run of 20 answers by
keyboard, "Print/Save", "Save" through the real save dialog, and Ctrl+Q. The saved report and
the PREFS bytes are compared with expectations computed independently (oracle.py).

Then a run killed with SIGKILL keeps its journal, and a run killed at step 17 is continued when
the program starts again: the window shows what the same answers showed without the
interruption (compared pixel by pixel), and the remaining answers give the same report and the
same journal rows.

The same run under LC_ALL=de_DE.UTF-8, as a desktop in Germany starts the program, shows the
same readouts, history, guide rows and graph (pixel by pixel) and saves the same report as under
C.UTF-8.

Then two starts at once give one window (the other start ends with 0), and the socket a copy
killed with SIGKILL leaves behind does not stop the next start.

Last, the program copied without its sound output module starts, says once why it is silent,
and answers a run.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import oracle  # noqa: E402

MAIN_TITLE = "Adaptive PEST Procedure .*"  # a pattern: the title goes on with whose run it is
CONTENT_HEIGHT = 612
NEW_PREFS = b"PESTPREFS\t0\t100\t100\t121\t110\t0\t0\t0\t1\t0\t0\tENDOFFILE"
STEPS = 20
KILLED_AT = 17
CONTINUE_TITLE = "Continue Interrupted Run"
# What a continued run must show as the uninterrupted one did, in content coordinates: the
# graph, the history, the next output with its caption and key line, the guide rows, and the
# MT estimate and interval. (Buttons and method buttons are left out: which of them has the
# keyboard focus differs with how the run was started.)
COMPARED_REGIONS = {
    "graph": (15, 13, 378, 198),
    "history": (15, 243, 378, 260),
    "next output": (549, 465, 178, 117),
    "caption and keys": (405, 396, 375, 57),
    "guide rows": (420, 293, 311, 86),
    "estimate and interval": (14, 509, 374, 73),
}
SUBJECT_THRESHOLD = 52  # the virtual subject answers MEP at outputs of 52 and above


class Failure(Exception):
    pass


class Desktop:
    """An Xvfb server with helpers to find windows and send real input."""

    def __init__(self, workdir):
        self.workdir = workdir
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        self.shots = 0

    def env(self):
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def run(self, *args, check=True, timeout=30):
        result = subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def wait_window(self, title, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                             check=False)
            if found:
                return found.split()[-1]
            time.sleep(0.1)
        raise Failure(f"no window titled {title!r} within {timeout} s")

    def wait_gone(self, title, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$",
                            check=False):
                return
            time.sleep(0.1)
        raise Failure(f"window {title!r} still open after {timeout} s")

    def geometry(self, window):
        out = self.run("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.splitlines())
        return {k: int(v) for k, v in values.items() if k in ("X", "Y", "WIDTH", "HEIGHT")}

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", window, check=False)

    def click(self, window, x, y):
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def key(self, window, *keys):
        self.focus(window)
        self.run("xdotool", "key", "--delay", "40", *keys)

    def type(self, window, text):
        self.focus(window)
        self.run("xdotool", "type", "--delay", "20", text)

    def screenshot(self, name):
        self.shots += 1
        path = self.workdir / f"screen-{self.shots:02d}-{name}.png"
        subprocess.run(["import", "-window", "root", str(path)], env=self.env(),
                       capture_output=True, timeout=30)
        return path

    def regions(self, window, top, regions):
        """The pixels of content-area rectangles of a window, as rows of RGB bytes."""
        self.run("xdotool", "mousemove", "0", "0")  # no control under the pointer
        time.sleep(0.3)
        path = self.workdir / f"window-{window}-{time.monotonic_ns()}.ppm"
        self.run("import", "-window", window, "-depth", "8", f"ppm:{path}")
        width, height, pixels = read_ppm(path)
        crops = {}
        for name, (x, y, w, h) in regions.items():
            crops[name] = [pixels[((top + row) * width + x) * 3:((top + row) * width + x + w) * 3]
                           for row in range(y, y + h)]
        return crops

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM with 8-bit samples."""
    data = path.read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Failure(f"{path} is no 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def install(build_dir, prefix):
    subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    program = prefix / "bin" / "korvanel"
    if not program.is_file():
        raise Failure(f"install gave no {program}")
    return program


def content_origin(desktop, window):
    """Controls are placed in the content area below the menu bar."""
    geometry = desktop.geometry(window)
    return geometry["HEIGHT"] - CONTENT_HEIGHT


def wait_for(predicate, what, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}")


def first_start_preferences(desktop, workdir):
    prefs = desktop.wait_window("Preferences")
    wait_for(lambda: (workdir / "PREFS").exists(), "PREFS to be written before the dialog shows")
    written = (workdir / "PREFS").read_bytes()
    if written != NEW_PREFS:
        raise Failure(f"new PREFS holds {written!r}, expected {NEW_PREFS!r}")
    desktop.click(prefs, 464 + 34, 304 + 10)  # OK
    desktop.wait_gone("Preferences")
    saved = (workdir / "PREFS").read_bytes()
    if saved != NEW_PREFS:
        raise Failure(f"PREFS after OK holds {saved!r}, expected {NEW_PREFS!r}")


def answer_run(desktop, main, top):
    run = oracle.MethodOneRun()
    desktop.click(main, 445 + 10, top + 46 + 10)  # "Threshold estimation without a priori ..."
    desktop.key(main, "Return")  # START is the default button
    for _ in range(STEPS):
        mep = 1 if oracle.round_half_away(run.shown) >= SUBJECT_THRESHOLD else 0
        desktop.key(main, "y" if mep else "n")
        run.answer(mep)
    return run


def save_report(desktop, main, top, target):
    desktop.click(main, 664 + 40, top + 207 + 10)  # Print/Save
    output = desktop.wait_window("Output")
    # Answers are paced half a second apart; the report is built once they are all in.
    desktop.click(output, 562 + 34, 46 + 10)  # Save
    dialog = desktop.wait_window(".*[Ss]ave.*")
    time.sleep(0.5)
    desktop.key(dialog, "ctrl+a")
    desktop.type(dialog, str(target))
    desktop.key(dialog, "Return")
    wait_for(target.exists, f"the report file {target}")
    return output


def continued_line(step):
    return f"Continued after an interruption at step {step}"


def check_report(text, run, continued_at=None):
    lines = text.split("\r\n")
    # The history lines end in a lone carriage return inside the report; an editor shows each
    # on its own line whichever way the text area hands them back.
    flat = []
    for line in lines:
        flat.extend(line.replace("\r\n", "\n").replace("\r", "\n").split("\n"))
    while flat and flat[-1] == "":
        flat.pop()
    head = [oracle.SEPARATOR, "", "Korvanel"]
    if flat[:3] != head:
        raise Failure(f"report starts {flat[:3]!r}")
    if flat[4:6] != [oracle.SEPARATOR, ""]:
        raise Failure(f"report separator block is {flat[3:6]!r}")
    date, clock = flat[6], flat[7]
    if str(time.localtime().tm_year) not in date or not clock:
        raise Failure(f"date and time lines are {date!r}, {clock!r}")
    expected = oracle.report_lines_after_time(run)
    if continued_at is not None:  # a continued run says where it was interrupted
        at = expected.index("HISTORY:")
        expected[at:at] = [continued_line(continued_at), ""]
    if flat[8:] != expected:
        raise Failure("report differs from the expected run:\n" +
                      "\n".join(f"  got {g!r}\n want {w!r}" for g, w in zip(flat[8:], expected)
                                if g != w))


class Session:
    """One start of the installed program in its own working folder and home."""

    def __init__(self, desktop, program, root, prefs=None, again=False, locale=None):
        self.desktop = desktop
        self.program = program
        self.root = root
        self.home = root / "home"
        self.folder = root / "work"
        if not again:
            self.home.mkdir(parents=True)
            self.folder.mkdir()
            if prefs is not None:
                (self.folder / "PREFS").write_bytes(prefs)
        self.stderr_path = root / "korvanel.stderr"
        env = desktop.env()
        env.update(HOME=str(self.home), XDG_DATA_HOME=str(self.home / ".local/share"),
                   XDG_CONFIG_HOME=str(self.home / ".config"),
                   XDG_RUNTIME_DIR=str(root))
        if locale is not None:
            env.update(LC_ALL=locale)
        self.env = env
        with open(self.stderr_path, "w") as stderr:
            self.app = subprocess.Popen([str(program)], cwd=self.folder, env=env,
                                        stdout=subprocess.DEVNULL, stderr=stderr)

    def start_again(self):
        """One more start of the program in the same session (same environment and folder)."""
        return subprocess.Popen([str(self.program)], cwd=self.folder, env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def journal_rows(self):
        """The answer rows of the run journals, oldest file first."""
        files = sorted((self.home / ".local/share/korvanel/runs").glob("*.csv"))
        rows = []
        for path in files:
            # As a spreadsheet told to skip "#" lines reads it: the column names, then the rows.
            lines = [line for line in path.read_text().splitlines() if not line.startswith("#")]
            rows += [dict(zip(lines[0].split(","), line.split(","))) for line in lines[1:]]
        return rows, files

    def wait_answers(self, count):
        wait_for(lambda: len(self.journal_rows()[0]) >= count, f"{count} answers in the journal",
                 timeout=count * 0.5 + 15)

    def restart(self):
        """The program started again in the same folder, with the same home."""
        return Session(self.desktop, self.program, self.root, again=True)

    def stop(self):
        if self.app.poll() is None:
            self.app.kill()
            self.app.wait(timeout=10)


def first_day(desktop, session):
    """No PREFS: the dialog, OK, a method-1 run, the report saved, Ctrl+Q."""
    main_window = desktop.wait_window(MAIN_TITLE)
    first_start_preferences(desktop, session.folder)
    top = content_origin(desktop, main_window)
    run = answer_run(desktop, main_window, top)
    session.wait_answers(STEPS)
    desktop.screenshot("after-run")
    report_and_quit(desktop, session, main_window, top, run, "report.rtf")


def killed_run_keeps_its_journal(desktop, session):
    """PREFS present: no dialog; a run cut short by SIGKILL leaves every answer on disk."""
    main_window = desktop.wait_window(MAIN_TITLE)
    top = content_origin(desktop, main_window)
    time.sleep(1.5)  # past the start-up reading of PREFS, which must open no dialog
    if desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Preferences$", check=False):
        raise Failure("the preferences dialog opened although PREFS exists")
    answers = 6
    run = oracle.MethodOneRun()
    desktop.click(main_window, 445 + 10, top + 46 + 10)
    desktop.key(main_window, "Return")
    for _ in range(answers):
        mep = 1 if oracle.round_half_away(run.shown) >= SUBJECT_THRESHOLD else 0
        desktop.key(main_window, "y" if mep else "n")
        run.answer(mep)
    session.wait_answers(answers)
    session.app.send_signal(signal.SIGKILL)
    session.app.wait(timeout=10)
    rows, files = session.journal_rows()
    if len(files) != 1 or len(rows) != answers:
        raise Failure(f"journal after SIGKILL: {len(files)} files, {len(rows)} rows")
    for row, line in zip(rows, run.lines):
        fields = line.rstrip("\r").split()
        recorded = (int(fields[0]), float(fields[1]), float(fields[2]))
        got = (int(row["step"]), float(row["output_shown"]), float(row["response"]))
        if got != recorded:
            raise Failure(f"journal row {row} does not match history line {line!r}")


def without_times(rows):
    """Journal rows without the time of each answer."""
    return [{key: value for key, value in row.items() if key != "time_ms"} for row in rows]


def answer_method_one(desktop, main_window, run, count):
    for _ in range(count):
        mep = 1 if oracle.round_half_away(run.shown) >= SUBJECT_THRESHOLD else 0
        desktop.key(main_window, "y" if mep else "n")
        run.answer(mep)


def start_method_one(desktop, session):
    """Past the start-up reading of PREFS, a method-1 run is started."""
    main_window = desktop.wait_window(MAIN_TITLE)
    top = content_origin(desktop, main_window)
    time.sleep(1.5)
    desktop.click(main_window, 445 + 10, top + 46 + 10)
    desktop.key(main_window, "Return")
    return main_window, top


def report_and_quit(desktop, session, main_window, top, run, name, continued_at=None):
    target = session.root / name
    save_report(desktop, main_window, top, target)
    check_report(target.read_bytes().decode("utf-8"), run, continued_at)
    desktop.key(main_window, "ctrl+q")
    code = session.app.wait(timeout=15)
    if code != 0:
        raise Failure(f"korvanel exited with {code} after Ctrl+Q")
    return target.read_bytes().decode("utf-8")


def without_start_time(report):
    lines = report.split("\r\n")
    return lines[:6] + lines[8:]  # the date and time lines of START


# How far one channel of a pixel may differ between two views of the same content: the
# smoothing at a glyph's edge may come out a few steps apart when a label was painted in a
# different order (seen with the large output beside the accuracy line); a different text or
# colour differs by far more.
EDGE_SMOOTHING_STEPS = 8


def same_pixels(rows, other_rows):
    """Whether two crops show the same thing: equal in size, each channel within the edge
    smoothing's steps."""
    if len(rows) != len(other_rows):
        return False
    for row, other in zip(rows, other_rows):
        if len(row) != len(other):
            return False
        if row != other and max(abs(a - b) for a, b in zip(row, other)) > EDGE_SMOOTHING_STEPS:
            return False
    return True


def killed_run_is_continued(desktop, session):
    """A run killed at step 17 is continued on restart as if nothing had happened."""
    main_window, top = start_method_one(desktop, session)
    run = oracle.MethodOneRun()
    answer_method_one(desktop, main_window, run, KILLED_AT)
    session.wait_answers(KILLED_AT)
    session.app.send_signal(signal.SIGKILL)
    session.app.wait(timeout=10)
    journal = session.journal_rows()[1][0]
    if "# ended" in journal.read_text():
        raise Failure("the killed run's journal has an end line")

    # The same answers without the interruption, in a home of its own, for what must be shown.
    reference = Session(desktop, session.program, session.root.parent / "reference", NEW_PREFS)
    try:
        main_window, top = start_method_one(desktop, reference)
        expected_run = oracle.MethodOneRun()
        answer_method_one(desktop, main_window, expected_run, KILLED_AT)
        reference.wait_answers(KILLED_AT)
        expected_view = desktop.regions(main_window, top, COMPARED_REGIONS)
        answer_method_one(desktop, main_window, expected_run, STEPS - KILLED_AT)
        reference.wait_answers(STEPS)
        expected_rows = reference.journal_rows()[0]
        expected_report = report_and_quit(desktop, reference, main_window, top, expected_run,
                                          "reference.rtf")
    finally:
        reference.stop()

    restarted = session.restart()
    try:
        offer = desktop.wait_window(CONTINUE_TITLE)
        desktop.key(offer, "Return")  # "Continue" is the default button
        desktop.wait_gone(CONTINUE_TITLE)
        main_window = desktop.wait_window(MAIN_TITLE)
        top = content_origin(desktop, main_window)
        time.sleep(0.5)
        if desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{CONTINUE_TITLE}$",
                       check=False):
            raise Failure("the interrupted run was refused")
        continued_view = desktop.regions(main_window, top, COMPARED_REGIONS)
        for name in COMPARED_REGIONS:
            if not same_pixels(continued_view[name], expected_view[name]):
                desktop.screenshot("continued")
                raise Failure(f"the continued run's {name} differs from the uninterrupted run's")
        answer_method_one(desktop, main_window, run, STEPS - KILLED_AT)
        restarted.wait_answers(STEPS)
        rows, files = restarted.journal_rows()
        if files != [journal]:
            raise Failure(f"the continued run wrote {files}, not only {journal}")
        # The same answers, numbers and stages; only the times of the answers are their own.
        if without_times(rows) != without_times(expected_rows):
            raise Failure("the continued journal's rows differ from the uninterrupted run's")
        times = [int(row["time_ms"]) for row in rows]
        if times != sorted(times):
            raise Failure(f"the continued journal's answer times go back: {times}")
        report = report_and_quit(desktop, restarted, main_window, top, run, "continued.rtf",
                                 continued_at=KILLED_AT)
        # The same report but for the line that says where the run was interrupted.
        report = report.replace(continued_line(KILLED_AT) + "\r\n\r\n", "", 1)
        if without_start_time(report) != without_start_time(expected_report):
            raise Failure("the continued run's report differs from the uninterrupted run's")
    finally:
        restarted.stop()


def same_run_in_every_locale(desktop, session):
    """The run of 20 answers under C.UTF-8 (this session) and under de_DE.UTF-8: the same."""
    views, reports = {}, {}
    sessions = [("C.UTF-8", session)]
    for name, current in sessions:
        try:
            main_window, top = start_method_one(desktop, current)
            run = oracle.MethodOneRun()
            answer_method_one(desktop, main_window, run, STEPS)
            current.wait_answers(STEPS)
            views[name] = desktop.regions(main_window, top, COMPARED_REGIONS)
            reports[name] = report_and_quit(desktop, current, main_window, top, run,
                                            f"report-{name}.rtf")
        finally:
            current.stop()
        if name == "C.UTF-8":
            sessions.append(("de_DE.UTF-8",
                             Session(desktop, session.program, session.root.parent / "de_DE",
                                     NEW_PREFS, locale="de_DE.UTF-8")))
    for region in COMPARED_REGIONS:
        if views["de_DE.UTF-8"][region] != views["C.UTF-8"][region]:
            desktop.screenshot("de_DE")
            raise Failure(f"under de_DE.UTF-8 the {region} differs from C.UTF-8's")
    if without_start_time(reports["de_DE.UTF-8"]) != without_start_time(reports["C.UTF-8"]):
        raise Failure("under de_DE.UTF-8 the report differs from C.UTF-8's")


def main_windows(desktop):
    found = desktop.run("xdotool", "search", "--onlyvisible", "--name", f"^{MAIN_TITLE}$",
                        check=False)
    return found.split()


def one_program_per_session(desktop, session):
    """Two starts at once give one window; the other start ends with 0. A copy killed with
    SIGKILL leaves its socket behind, which does not stop the next start."""
    second = session.start_again()
    try:
        wait_for(lambda: session.app.poll() is not None or second.poll() is not None,
                 "one of two starts to end", timeout=20)
        ended, running = (session.app, second) if session.app.poll() is not None else (
            second, session.app)
        if ended.returncode != 0:
            raise Failure(f"the second start ended with {ended.returncode}, not 0")
        desktop.wait_window(MAIN_TITLE)
        time.sleep(1.5)
        if len(main_windows(desktop)) != 1:
            raise Failure(f"{len(main_windows(desktop))} main windows after two starts")
        if running.poll() is not None:
            raise Failure("the program that came first has ended too")
        third = session.start_again()
        if third.wait(timeout=20) != 0:
            raise Failure(f"a third start ended with {third.returncode}, not 0")
        if len(main_windows(desktop)) != 1:
            raise Failure("a third start opened a window of its own")

        running.send_signal(signal.SIGKILL)
        running.wait(timeout=10)
        desktop.wait_gone(MAIN_TITLE)
        socket = session.home / ".local/share/korvanel/running/socket"
        if not socket.exists():
            raise Failure(f"the killed copy left no socket {socket} to test with")
        after = session.start_again()
        try:
            main_window = desktop.wait_window(MAIN_TITLE)
            time.sleep(1.5)
            if after.poll() is not None:
                raise Failure(f"the start after the killed copy ended with {after.returncode}")
            desktop.key(main_window, "ctrl+q")
            if after.wait(timeout=15) != 0:
                raise Failure(f"korvanel exited with {after.returncode} after Ctrl+Q")
        finally:
            if after.poll() is None:
                after.kill()
    finally:
        if second.poll() is None:
            second.kill()
            second.wait(timeout=10)


def silent_without_the_sound_module(desktop, session):
    """The installed program copied alone, without its sound output module: it starts, says
    once why it is silent, and a run goes on as ever."""
    session.stop()
    alone = session.root / "alone" / "bin"
    alone.mkdir(parents=True)
    program = alone / "korvanel"
    shutil.copy2(session.program, program)
    silent = Session(desktop, program, session.root / "silent", NEW_PREFS)
    try:
        main_window = desktop.wait_window(MAIN_TITLE)
        top = content_origin(desktop, main_window)
        message = desktop.wait_window("Sound")
        desktop.key(message, "Return")
        desktop.wait_gone("Sound")
        desktop.click(main_window, 445 + 10, top + 46 + 10)  # method 1
        desktop.key(main_window, "Return")  # START
        for key in "nnyny":
            desktop.key(main_window, key)
        silent.wait_answers(5)
        time.sleep(1.5)
        if desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Sound$", check=False):
            raise Failure("the missing sound output was told more than once")
        desktop.key(main_window, "ctrl+q")
        if silent.app.wait(timeout=15) != 0:
            raise Failure(f"korvanel exited with {silent.app.returncode} after Ctrl+Q")
    finally:
        silent.stop()


SCENARIOS = [
    ("first day: preferences, a 20-step run, report saved, Ctrl+Q", first_day, None),
    ("a killed run keeps its journal", killed_run_keeps_its_journal, NEW_PREFS),
    ("a run killed at step 17 is continued on restart", killed_run_is_continued, NEW_PREFS),
    ("the same run under de_DE.UTF-8 as under C.UTF-8", same_run_in_every_locale, NEW_PREFS,
     "C.UTF-8"),
    ("one program per session: two starts, one window; a killed copy's socket",
     one_program_per_session, NEW_PREFS),
    ("without its sound output module the program says so once and runs silent",
     silent_without_the_sound_module, NEW_PREFS),
]


def run_scenarios(scenarios, prefix):
    """Installs the build named on the command line, runs each (name, scenario, PREFS bytes or
    None[, locale]) in a session of its own in one X server, and returns the exit status: 1 if
    any failed. A failure's screenshot and the program's stderr are kept in a temporary folder
    whose name starts with `prefix`."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=Path)
    args = parser.parse_args()

    workdir = Path(tempfile.mkdtemp(prefix=prefix))
    program = install(args.build_dir, workdir / "prefix")
    desktop = Desktop(workdir)
    passed = failed = 0
    try:
        for number, (name, scenario, prefs, *locale) in enumerate(scenarios, start=1):
            session = Session(desktop, program, workdir / f"session{number}", prefs,
                              locale=locale[0] if locale else None)
            try:
                scenario(desktop, session)
                passed += 1
                print(f"e2e: passed: {name}")
            except (Failure, subprocess.TimeoutExpired) as failure:
                failed += 1
                shot = desktop.screenshot("failure")
                print(f"e2e: FAILED: {name}: {failure}", file=sys.stderr)
                print(f"e2e: screenshot {shot}", file=sys.stderr)
                session.stop()
                print("e2e: program stderr:\n" + session.stderr_path.read_text(),
                      file=sys.stderr)
            finally:
                session.stop()
    finally:
        desktop.close()
    print(f"e2e: {passed} passed, {failed} failed")
    if failed == 0:
        shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failed else 0


def main():
    return run_scenarios(SCENARIOS, "korvanel-e2e-")


if __name__ == "__main__":
    sys.exit(main())
