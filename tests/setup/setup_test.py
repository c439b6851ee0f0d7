#!/usr/bin/env python3
"""scripts/setup as a newcomer meets it: a package in the state "install ok triggers-pending"
counts as installed, apt-get waits for the lock another install holds, and the BIDS validator
(with Node.js and npm) and the Windows build (MinGW-w64, Wine) are set up only for the tests
(--for-tests), never for running the program.

The package manager, npm and the locale list are stand-ins on PATH that record their arguments:
set-up itself runs as it is, in a copy of the repository's scripts folder."""

import os
import pathlib
import shutil
import stat
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SETUP = ROOT / "scripts" / "setup"

# What set-up runs besides the stand-ins, from the machine itself.
REAL_COMMANDS = ["bash", "cut", "dirname", "grep", "id", "mkdir", "seq"]

STAND_INS = {
    # Prints the status the test gave the package in status.txt, else "install ok installed".
    "dpkg-query": r'''#!/bin/bash
echo "dpkg-query $*" >> "$FAKE_LOG"
package=${@: -1}
status=$(grep -m1 "^$package " "$FAKE_DIR/status.txt" | cut -d' ' -f2-)
printf '%s' "${status:-install ok installed}"
''',
    # Fails as apt-get does while another install holds dpkg's lock, unless told to wait.
    "apt-get": r'''#!/bin/bash
echo "apt-get $*" >> "$FAKE_LOG"
if [[ -f "$FAKE_DIR/lock-held" && " $* " != *" DPkg::Lock::Timeout=600 "* ]]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
exit 0
''',
    "npm": '#!/bin/bash\necho "npm $*" >> "$FAKE_LOG"\n',
    # A machine's list is long: grep stops reading at the first match, and the rest of the
    # list then meets a closed pipe.
    "locale": '#!/bin/bash\nprintf "C.utf8\\nde_DE.utf8\\nfr_FR.utf8\\n"\n'
              'for i in $(seq 1 2000); do echo "zz_ZZ$i.utf8"; done\n',
    "localedef": '#!/bin/bash\necho "localedef $*" >> "$FAKE_LOG"\n',
    "sudo": '#!/bin/bash\n"$@"\n',
}


class Setup(unittest.TestCase):
    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="korvanel-setup-"))
        self.addCleanup(shutil.rmtree, self.work)
        (self.work / "repo" / "scripts").mkdir(parents=True)
        shutil.copy2(SETUP, self.work / "repo" / "scripts" / "setup")
        self.bin = self.work / "bin"
        self.bin.mkdir()
        for name in REAL_COMMANDS:
            os.symlink(shutil.which(name), self.bin / name)
        for name, text in STAND_INS.items():
            path = self.bin / name
            path.write_text(text, encoding="utf-8")
            path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        self.log = self.work / "log.txt"
        self.log.write_text("", encoding="utf-8")
        (self.work / "status.txt").write_text("", encoding="utf-8")

    def with_node(self):
        path = self.bin / "node"
        path.write_text("#!/bin/bash\n", encoding="utf-8")
        path.chmod(0o755)

    def set_status(self, package, status):
        with (self.work / "status.txt").open("a", encoding="utf-8") as file:
            file.write(f"{package} {status}\n")

    def hold_lock(self):
        (self.work / "lock-held").write_text("", encoding="utf-8")

    def run_setup(self, *arguments):
        environment = {"PATH": str(self.bin), "FAKE_LOG": str(self.log),
                       "FAKE_DIR": str(self.work), "HOME": str(self.work)}
        return subprocess.run([str(self.bin / "bash"), str(self.work / "repo" / "scripts" / "setup"),
                               *arguments], capture_output=True, text=True, env=environment,
                              timeout=60)

    def calls(self, command):
        lines = self.log.read_text(encoding="utf-8").splitlines()
        return [line for line in lines if line.split(" ", 1)[0] == command]

    def test_a_package_whose_triggers_are_pending_counts_as_installed(self):
        self.set_status("man-db", "install ok triggers-pending")
        self.set_status("python3", "install ok triggers-awaited")
        self.hold_lock()
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(self.calls("apt-get"), [])

    def test_a_missing_package_is_installed_after_waiting_for_the_lock(self):
        self.set_status("man-db", "unknown ok not-installed")
        self.set_status("xvfb", "deinstall ok config-files")
        self.hold_lock()
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stderr)
        apt = self.calls("apt-get")
        self.assertEqual(len(apt), 2, apt)
        for call in apt:
            self.assertIn(" -o DPkg::Lock::Timeout=600 ", f" {call} ")
        self.assertIn(" update", apt[0])
        self.assertTrue(apt[1].endswith(" install -y -qq xvfb man-db"), apt[1])

    def test_running_the_program_sets_up_no_validator(self):
        # No Node.js here: set-up for the program neither installs it nor runs npm.
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.calls("npm"), [])
        self.assertEqual(self.calls("apt-get"), [])
        self.assertFalse((self.work / "repo" / "build" / "tools").exists())

    def test_the_tests_get_node_npm_and_the_validator(self):
        result = self.run_setup("--for-tests")
        self.assertEqual(result.returncode, 0, result.stderr)
        apt = self.calls("apt-get")
        self.assertTrue(apt and apt[-1].endswith(" install -y -qq nodejs"), apt)
        npm = self.calls("npm")
        self.assertEqual(len(npm), 1, npm)
        self.assertIn("bids-validator@~1.15.0", npm[0])
        self.assertIn(str(self.work / "repo" / "build" / "tools" / "bids-validator"), npm[0])

    def test_the_tests_with_node_at_hand_install_only_the_validator(self):
        self.with_node()
        result = self.run_setup("--for-tests")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.calls("apt-get"), [])
        self.assertEqual(len(self.calls("npm")), 1)

    def test_the_windows_build_is_set_up_for_the_tests_alone(self):
        self.with_node()
        self.set_status("g++-mingw-w64-x86-64-posix", "unknown ok not-installed")
        self.set_status("wine64", "deinstall ok config-files")
        result = self.run_setup()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.calls("apt-get"), [])
        result = self.run_setup("--for-tests")
        self.assertEqual(result.returncode, 0, result.stderr)
        apt = self.calls("apt-get")
        self.assertEqual(len(apt), 2, apt)
        self.assertIn(" update", apt[0])
        # Wine without its recommended fonts, sound and printing: the programs have no windows.
        self.assertTrue(apt[1].endswith(
            " install -y -qq --no-install-recommends g++-mingw-w64-x86-64-posix wine64"), apt[1])

    def test_an_unknown_option_is_refused(self):
        result = self.run_setup("--for-test")
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage", result.stderr)
        self.assertEqual(self.calls("apt-get"), [])


if __name__ == "__main__":
    unittest.main()
