#!/usr/bin/env python3
"""The layer check (scripts/check-layers): the sources keep their layers, an upward include is
caught, a folder without a place is caught, and the README shows the same layers as the list the
check reads."""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check-layers"
SOURCE = ROOT / "src"


def check(source):
    return subprocess.run([sys.executable, str(CHECK), str(source)], capture_output=True,
                          text=True, timeout=120)


def layers_of_file():
    """Each folder of src/layers.txt, bottom first, with whether it is free of Qt."""
    layers = []
    for line in (SOURCE / "layers.txt").read_text(encoding="utf-8").splitlines():
        words = line.split("#", 1)[0].split()
        if words:
            layers.append((words[0], len(words) > 1 and words[1] == "qt-free"))
    return layers


class LayerCheck(unittest.TestCase):
    def test_the_sources_include_no_higher_layer(self):
        result = check(SOURCE)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)

    def test_an_upward_include_in_the_sources_is_caught(self):
        with tempfile.TemporaryDirectory() as folder:
            copy = pathlib.Path(folder) / "src"
            shutil.copytree(SOURCE, copy)
            methods = copy / "engine" / "methods.h"
            lines = methods.read_text(encoding="utf-8").splitlines()
            line_number = len(lines) + 1
            methods.write_text("\n".join(lines + ['#include "display/window1.h"']) + "\n",
                               encoding="utf-8")
            result = check(copy)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout.splitlines(),
                             [f"engine/methods.h:{line_number}: includes display/, a higher layer "
                              "than engine/"])

    def test_includes_down_and_sideways_pass_and_up_fails(self):
        cases = [
            # (folder of the file, included folder, caught)
            ("low", "low", False),
            ("high", "low", False),
            ("high", "high", False),
            ("low", "high", True),
            ("middle", "high", True),
        ]
        for own, included, caught in cases:
            with self.subTest(own=own, included=included), \
                    tempfile.TemporaryDirectory() as folder:
                source = pathlib.Path(folder)
                (source / "layers.txt").write_text("# bottom first\nlow\nmiddle  between\nhigh\n",
                                                   encoding="utf-8")
                for name in ("low", "middle", "high"):
                    (source / name).mkdir()
                (source / own / "a.cpp").write_text(
                    f'#include <vector>\n#include "{included}/b.h"\n', encoding="utf-8")
                result = check(source)
                self.assertEqual(result.returncode, 1 if caught else 0, result.stdout)
                if caught:
                    self.assertIn(f"{own}/a.cpp:2: includes {included}/", result.stdout)

    def test_a_qt_header_is_caught_only_in_a_folder_free_of_qt(self):
        with tempfile.TemporaryDirectory() as folder:
            source = pathlib.Path(folder)
            (source / "layers.txt").write_text("plain qt-free  no Qt here\nwidgets qt\n",
                                               encoding="utf-8")
            for name in ("plain", "widgets"):
                (source / name).mkdir()
                (source / name / "a.cpp").write_text("#include <vector>\n#include <QString>\n",
                                                     encoding="utf-8")
            result = check(source)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout.splitlines(),
                             ["plain/a.cpp:2: includes <QString>, but plain/ is free of Qt"])

    def test_a_system_header_is_caught_outside_the_platform_folder(self):
        cases = [
            # (folder of the file, header, caught)
            ("platform", "unistd.h", False),
            ("platform", "sys/stat.h", False),
            ("platform", "windows.h", False),
            ("run", "unistd.h", True),
            ("run", "sys/stat.h", True),
            ("run", "fcntl.h", True),
            ("run", "Windows.h", True),
            ("run", "shlobj.h", True),
            ("run", "mach-o/dyld.h", True),
            ("widgets", "sys/socket.h", True),
            ("run", "cstdio", False),
            ("run", "filesystem", False),
            ("run", "system_error", False),
        ]
        for own, header, caught in cases:
            with self.subTest(own=own, header=header), tempfile.TemporaryDirectory() as folder:
                source = pathlib.Path(folder)
                (source / "layers.txt").write_text("platform qt-free\nrun qt-free\nwidgets qt\n",
                                                   encoding="utf-8")
                for name in ("platform", "run", "widgets"):
                    (source / name).mkdir()
                (source / own / "a.cpp").write_text(f"#include <vector>\n#include <{header}>\n",
                                                    encoding="utf-8")
                result = check(source)
                self.assertEqual(result.returncode, 1 if caught else 0, result.stdout)
                if caught:
                    self.assertEqual(result.stdout.splitlines(),
                                     [f"{own}/a.cpp:2: includes <{header}>, a header of the "
                                      "operating system outside platform/"])

    def test_a_system_header_added_to_the_sources_is_caught(self):
        with tempfile.TemporaryDirectory() as folder:
            copy = pathlib.Path(folder) / "src"
            shutil.copytree(SOURCE, copy)
            listing = copy / "records" / "run_listing.cpp"
            listing.write_text("#include <sys/stat.h>\n" + listing.read_text(encoding="utf-8"),
                               encoding="utf-8")
            result = check(copy)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stdout.splitlines(),
                             ["records/run_listing.cpp:1: includes <sys/stat.h>, a header of the "
                              "operating system outside platform/"])

    def test_a_folder_the_list_does_not_name_is_caught(self):
        with tempfile.TemporaryDirectory() as folder:
            source = pathlib.Path(folder)
            (source / "layers.txt").write_text("low\n", encoding="utf-8")
            (source / "low").mkdir()
            (source / "new").mkdir()
            (source / "low" / "a.h").write_text('#include "new/b.h"\n', encoding="utf-8")
            result = check(source)
            self.assertEqual(result.returncode, 1)
            self.assertIn("new/: a folder that layers.txt does not list", result.stdout)
            self.assertIn("low/a.h:1: includes new/", result.stdout)

    def test_the_readme_shows_the_layers_of_the_list(self):
        readme = (ROOT / "README.md").read_text(encoding="utf-8")
        section = readme.split("## For developers: the layers as folders", 1)[1].split("\n#", 1)[0]
        shown = [(name, line.endswith("(free of Qt)"))
                 for name, line in re.findall(r"^(?:- `([a-z_]+)/`)(.*)$", section,
                                              flags=re.MULTILINE)]
        self.assertEqual(shown, layers_of_file())


if __name__ == "__main__":
    unittest.main()
