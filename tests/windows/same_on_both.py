#!/usr/bin/env python3
"""The Windows programs under Wine give byte for byte what the Linux programs give.

korvanel-sim: a table of invocations (replays, the own and the MEP model's population, a
journal replayed, shards and their merge, an output file named beyond ASCII) prints the same
bytes (LF line ends on both), exits the same and writes the same files on both systems.

Journals: each system's korvanel-journal-writer writes the same runs; the files are the same
bytes under the same names, and each system's korvanel-runs lists and exports the other's
journals exactly as its own, and as the other system does.

CTest passes the programs of both builds in the environment (tests/windows/CMakeLists.txt); the
Windows ones run in the build tree's Wine prefix."""

import dataclasses
import getpass
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

ENV = os.environ
WINE = ENV.get("KORVANEL_WINE", "wine")
DATA = pathlib.Path(ENV.get("KORVANEL_TEST_DATA", "."))

# A name beyond ASCII: paths are UTF-8 in the program and UTF-16 at Windows' boundary.
WIDE_NAME = "Łukasz_測試"


@dataclasses.dataclass
class Ran:
    status: int
    out: bytes
    err: bytes


def run(program, arguments, folder, environment=None, windows=False):
    command = [WINE, program, *arguments] if windows else [program, *arguments]
    done = subprocess.run(command, cwd=folder, capture_output=True, timeout=600,
                          env=environment or dict(ENV))
    return Ran(done.returncode, done.stdout, done.stderr)


def tree(folder):
    """Every file under folder by its path inside it, with its bytes."""
    folder = pathlib.Path(folder)
    return {str(p.relative_to(folder)): p.read_bytes()
            for p in sorted(folder.rglob("*")) if p.is_file()}


@dataclasses.dataclass
class SimCase:
    name: str
    steps: list            # each one invocation's arguments, run in turn in one folder
    inputs: tuple = ()     # files copied into the folder first
    fails: bool = False    # ends with status 1: the reason is the system's own words

    def __str__(self):
        return self.name


SMALL = ["--subjects", "60", "--steps", "12", "--threads", "2"]
SIM_CASES = [
    SimCase("replay of answers", [["replay", "--method", "2", "n", "y", "n", "y", "y"]]),
    SimCase("replay from a motor threshold", [["replay", "--method", "3", "--mt", "50", "0101"]]),
    SimCase("replay of a journal",
            [["replay", "--journal", "S014_2026-11-02_091500.csv"]],
            inputs=("records/data/journals/S014_2026-11-02_091500.csv",)),
    SimCase("own population with its files",
            [["simulate", *SMALL, "--csv", "table.csv", "--svg", "plot.svg"]]),
    SimCase("the MEP model's population",
            [["simulate", "--population", "mep-model", *SMALL, "--seed", "7",
              "--csv", "table.csv", "--subjects-csv", "subjects.csv"]]),
    SimCase("shards and their merge",
            [["simulate", *SMALL, "--shard", "0/2", "--results", "shard0.txt"],
             ["simulate", *SMALL, "--shard", "1/2", "--results", "shard1.txt"],
             ["merge", "--csv", "merged.csv", "--svg", "merged.svg", "shard1.txt",
              "shard0.txt"]]),
    SimCase("a file named beyond ASCII",
            [["simulate", *SMALL, "--method", "2", "--csv", f"{WIDE_NAME}.csv"]]),
    SimCase("a file that cannot be written",
            [["simulate", *SMALL, "--csv", "missing-folder/table.csv"]], fails=True),
]


class SimulatorOnBothSystems(unittest.TestCase):
    def test_every_invocation_gives_the_same_bytes(self):
        for case in SIM_CASES:
            with self.subTest(case=str(case)):
                self.compare(case)

    def compare(self, case):
        folders = {}
        for system in ("linux", "windows"):
            folder = pathlib.Path(tempfile.mkdtemp(prefix=f"korvanel-sim-{system}-"))
            self.addCleanup(shutil.rmtree, folder)
            for name in case.inputs:
                shutil.copy(DATA / name, folder)
            results = []
            for arguments in case.steps:
                results.append(run(ENV[f"KORVANEL_{system.upper()}_SIM"], arguments, folder,
                                   windows=system == "windows"))
            folders[system] = (folder, results)
        (linux_folder, linux), (windows_folder, windows) = folders["linux"], folders["windows"]
        for step, (mine, theirs) in enumerate(zip(linux, windows)):
            self.assertEqual(theirs.out, mine.out, f"{case}: step {step}: standard output")
            self.assertEqual(theirs.status, mine.status, f"{case}: step {step}: {theirs.err!r}")
            if case.fails:
                self.assertEqual(mine.status, 1, mine.err)
                self.assertIn(b"table.csv", theirs.err)
            else:
                self.assertEqual(mine.status, 0, mine.err)
                self.assertEqual(theirs.err, mine.err, f"{case}: step {step}: standard error")
        self.assertNotIn(b"\r\n", windows[-1].out, f"{case}: CR LF in the output")
        self.assertEqual(tree(windows_folder), tree(linux_folder), f"{case}: the files written")
        if not case.fails:
            self.assertGreater(len(linux[-1].out), 0)


class JournalsOnBothSystems(unittest.TestCase):
    """Each system reads the other's journals as its own."""

    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="korvanel-journals-"))
        cls.written = {}
        for system in ("linux", "windows"):
            folder = cls.work / system
            folder.mkdir()
            ran = run(ENV[f"KORVANEL_{system.upper()}_JOURNAL_WRITER"], ["journals"], folder,
                      windows=system == "windows")
            assert ran.status == 0, (system, ran)
            cls.written[system] = folder / "journals"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_both_write_the_same_files(self):
        linux, windows = tree(self.written["linux"]), tree(self.written["windows"])
        self.assertEqual(len(linux), 4, sorted(linux))
        self.assertEqual(sorted(windows), sorted(linux))
        for name in linux:
            self.assertEqual(windows[name], linux[name], name)

    def runs_folder(self, system):
        """Where korvanel-runs of `system` finds the journals, emptied, and its environment."""
        environment = dict(ENV)
        if system == "linux":
            data = self.work / "linux-data"
            environment["XDG_DATA_HOME"] = str(data)
            folder = data / "korvanel" / "runs"
        else:
            # The user's local application data folder of the Wine prefix.
            environment.pop("XDG_DATA_HOME", None)
            local = (pathlib.Path(ENV["WINEPREFIX"]) / "drive_c" / "users" / getpass.getuser()
                     / "AppData" / "Local")
            folder = local / "Korvanel" / "runs"
        shutil.rmtree(folder, ignore_errors=True)
        folder.parent.mkdir(parents=True, exist_ok=True)
        return folder, environment

    def read_with(self, system, journals_of):
        """korvanel-runs of `system` on the journals `journals_of` wrote: list and export."""
        folder, environment = self.runs_folder(system)
        shutil.copytree(self.written[journals_of], folder)
        out = self.work / f"{system}-reads-{journals_of}"
        out.mkdir()
        program = ENV[f"KORVANEL_{system.upper()}_RUNS"]
        windows = system == "windows"
        listed = run(program, ["list"], out, environment, windows)
        exported = run(program, ["export", "--to", f"export-{WIDE_NAME}", "--csv", "runs.csv"],
                       out, environment, windows)
        self.assertEqual(listed.status, 0, listed.err)
        self.assertEqual(exported.status, 0, exported.err)
        return listed.out, exported.out, tree(out)

    def test_each_reads_the_others_journals_as_its_own_and_as_the_other_does(self):
        readings = {(system, source): self.read_with(system, source)
                    for system in ("linux", "windows") for source in ("linux", "windows")}
        reference = readings[("linux", "linux")]
        self.assertIn("Łukasz_測試".encode(), reference[0])
        self.assertIn(f"export-{WIDE_NAME}/participants.tsv", reference[2])
        for key, reading in readings.items():
            with self.subTest(system=key[0], journals_of=key[1]):
                self.assertEqual(reading[0], reference[0], "the list")
                self.assertEqual(reading[1], reference[1], "what the export says")
                self.assertEqual(sorted(reading[2]), sorted(reference[2]), "the files exported")
                for name, data in reference[2].items():
                    self.assertEqual(reading[2][name], data, name)


if __name__ == "__main__":
    unittest.main()
