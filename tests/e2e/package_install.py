#!/usr/bin/env python3
"""End-to-end: the Debian package installed, used and removed as on a lab's computer.

Installs the package that scripts/package made (`apt-get install ./korvanel_*.deb`), checks
that it holds what a desktop installation needs, starts /usr/bin/korvanel under Xvfb and
answers a run by keyboard, quits, lists the run with /usr/bin/korvanel-runs, then removes the
package and checks that none of its files is left behind.

Installing needs root: elsewhere the test is skipped with the reason (exit status 77), and so
it is where a korvanel package is installed already, which the test does not replace.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import shutil
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import oracle  # noqa: E402
from operator_run import (NEW_PREFS, STEPS, Desktop, Failure, Session,  # noqa: E402
                          answer_method_one, start_method_one)

SKIPPED = 77
PACKAGE = "korvanel"
# What a desktop installation of the package holds, beside the three programs.
EXPECTED_FILES = [
    "/usr/bin/korvanel",
    "/usr/bin/korvanel-runs",
    "/usr/bin/korvanel-sim",
    "/usr/share/applications/korvanel.desktop",
    "/usr/share/icons/hicolor/scalable/apps/korvanel.svg",
    "/usr/share/icons/hicolor/16x16/apps/korvanel.png",
    "/usr/share/icons/hicolor/48x48/apps/korvanel.png",
    "/usr/share/icons/hicolor/256x256/apps/korvanel.png",
    "/usr/share/man/man1/korvanel.1.gz",
    "/usr/share/man/man1/korvanel-runs.1.gz",
    "/usr/share/man/man1/korvanel-sim.1.gz",
    "/usr/share/bash-completion/completions/korvanel-runs",
    "/usr/share/bash-completion/completions/korvanel-sim",
    "/usr/share/doc/korvanel/copyright",
    "/usr/share/doc/korvanel/changelog.gz",
]


def run(*args, check=True, **kwargs):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=600, **kwargs)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} ended with {result.returncode}:\n"
                      f"{result.stdout}{result.stderr}")
    return result


def installed_status():
    result = run("dpkg-query", "-W", "-f=${Status}", PACKAGE, check=False)
    return result.stdout if result.returncode == 0 else ""


def the_package(folder):
    found = sorted(folder.glob(f"{PACKAGE}_*_amd64.deb"), key=lambda p: p.stat().st_mtime)
    if not found:
        raise Failure(f"no {PACKAGE}_*_amd64.deb in {folder} (scripts/package makes it)")
    return found[-1]


def apt(*args, **kwargs):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run("apt-get", "-y", "-o", "DPkg::Lock::Timeout=300", *args, env=env, **kwargs)


def check_contents(files, version):
    missing = [path for path in EXPECTED_FILES if path not in files]
    if missing:
        raise Failure(f"the package lacks {missing}")
    metainfo = [path for path in files if path.startswith("/usr/share/metainfo/")]
    if len(metainfo) != 1 or not metainfo[0].endswith(".metainfo.xml"):
        raise Failure(f"the package holds metainfo {metainfo}, not one file")
    for program in ("korvanel", "korvanel-runs", "korvanel-sim"):
        said = run(f"/usr/bin/{program}", "--version", env={"PATH": "/usr/bin:/bin"}).stdout
        if said != f"{program} {version}\n":
            raise Failure(f"{program} --version says {said!r}, the package is {version}")


def answer_a_run(workdir):
    """/usr/bin/korvanel under Xvfb: a method-1 run answered by keyboard, then Ctrl+Q."""
    desktop = Desktop(workdir)
    session = Session(desktop, Path("/usr/bin/korvanel"), workdir / "session", NEW_PREFS)
    try:
        main_window, _ = start_method_one(desktop, session)
        answer_method_one(desktop, main_window, oracle.MethodOneRun(), STEPS)
        session.wait_answers(STEPS)
        desktop.key(main_window, "ctrl+q")
        code = session.app.wait(timeout=15)
        if code != 0:
            raise Failure(f"korvanel ended with {code} after Ctrl+Q:\n"
                          + session.stderr_path.read_text())
    except Failure:
        print(f"e2e: screenshot {desktop.screenshot('failure')}", file=sys.stderr)
        raise
    finally:
        session.stop()
        desktop.close()
    return session


def check_listed(session):
    journals = session.journal_rows()[1]
    if len(journals) != 1:
        raise Failure(f"the run left {len(journals)} journals, not one")
    env = {"PATH": "/usr/bin:/bin", "HOME": str(session.home),
           "XDG_DATA_HOME": str(session.home / ".local/share")}
    listed = run("/usr/bin/korvanel-runs", "list", env=env).stdout
    line = next((l for l in listed.splitlines() if journals[0].name in l), None)
    if line is None or " ended " not in f" {line} " or f" {STEPS} " not in f" {line} ":
        raise Failure(f"korvanel-runs list does not show the ended run of {STEPS} answers "
                      f"in {journals[0].name}:\n{listed}")


def owned_by_another_package(path):
    return run("dpkg-query", "-S", path, check=False).returncode == 0


def leftovers(files):
    """The package's paths still there after it was purged; a folder stays only when another
    package owns it or it holds something else."""
    left = []
    for path in files:
        if not os.path.lexists(path):
            continue
        if os.path.isdir(path) and not os.path.islink(path):
            if owned_by_another_package(path) or any(
                    str(Path(path) / name) not in files for name in os.listdir(path)):
                continue
        left.append(path)
    return left


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--package-dir", required=True, type=Path)
    args = parser.parse_args()

    if os.geteuid() != 0:
        print("e2e: skipped: installing a package needs root (run the tests as root, "
              "as CI does)")
        return SKIPPED
    if "installed" in installed_status().split():
        print(f"e2e: skipped: a {PACKAGE} package is installed on this machine already, "
              "and the test does not replace it")
        return SKIPPED

    package = the_package(args.package_dir)
    version = package.name.split("_")[1]
    workdir = Path(tempfile.mkdtemp(prefix="korvanel-e2e-package-"))
    apt("install", f"./{package.name}", cwd=package.parent)
    files = []
    try:
        files = run("dpkg", "-L", PACKAGE).stdout.split("\n")
        files = [path for path in files if path.startswith("/")]
        check_contents(files, version)
        print("e2e: passed: the package holds the programs and their desktop files")
        session = answer_a_run(workdir)
        print(f"e2e: passed: /usr/bin/korvanel answered a run of {STEPS} and quit")
        check_listed(session)
        print("e2e: passed: /usr/bin/korvanel-runs lists the run")
    finally:
        apt("purge", PACKAGE)
    if installed_status().strip():
        raise Failure(f"dpkg still knows {PACKAGE} after purge: {installed_status()}")
    left = leftovers(files)
    if left:
        raise Failure(f"left behind after purge: {left}")
    print("e2e: passed: removing the package leaves none of its files")
    shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"e2e: FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
