#!/usr/bin/env python3
"""The Debian package as lintian sees it: no error, and every warning one the README lists
(under "Lintian warnings that stay", with the reason it stays) — nor does the README list a
warning lintian no longer gives.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

SECTION = "### Lintian warnings that stay"


def listed_warnings(readme):
    text = readme.read_text()
    if SECTION not in text:
        return None
    section = text.split(SECTION, 1)[1].split("\n#", 1)[0]
    return set(re.findall(r"^\| `([a-z0-9-]+)`", section, flags=re.MULTILINE))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--package-dir", required=True, type=Path)
    parser.add_argument("--readme", required=True, type=Path)
    args = parser.parse_args()

    packages = sorted(args.package_dir.glob("korvanel_*_amd64.deb"),
                      key=lambda p: p.stat().st_mtime)
    if not packages:
        print(f"FAILED: no korvanel_*_amd64.deb in {args.package_dir}", file=sys.stderr)
        return 1
    result = subprocess.run(["lintian", "--tag-display-limit", "0", str(packages[-1])],
                            capture_output=True, text=True, timeout=600)
    print(result.stdout, end="")
    tags = {"E": set(), "W": set()}
    for line in result.stdout.splitlines():
        found = re.match(r"^([EW]): korvanel(?: \w+)?: ([a-z0-9-]+)", line)
        if found:
            tags[found.group(1)].add(found.group(2))
    failed = False
    if result.returncode not in (0, 1) or (result.returncode == 1 and not tags["E"]):
        print(f"FAILED: lintian ended with {result.returncode}:\n{result.stderr}", file=sys.stderr)
        failed = True
    if tags["E"]:
        print(f"FAILED: lintian errors: {sorted(tags['E'])}", file=sys.stderr)
        failed = True
    listed = listed_warnings(args.readme)
    if listed is None:
        print(f"FAILED: the README has no section {SECTION!r}", file=sys.stderr)
        return 1
    if tags["W"] - listed:
        print(f"FAILED: lintian warnings the README does not list: {sorted(tags['W'] - listed)}",
              file=sys.stderr)
        failed = True
    if listed - tags["W"]:
        print(f"FAILED: the README lists warnings lintian no longer gives: "
              f"{sorted(listed - tags['W'])}", file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
