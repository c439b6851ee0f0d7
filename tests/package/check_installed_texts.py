#!/usr/bin/env python3
"""What a desktop installation holds besides the programs, checked as the tools of a desktop
and of Debian check them: the manual pages render without a warning and name every option the
programs take; the desktop entry and the software-centre metadata validate; the bash
completions offer every command and option the programs take (and nothing else), in a real
bash with bash-completion loaded; the icon pictures have the sizes their folders name.
"""

import argparse
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

BASH_COMPLETION = Path("/usr/share/bash-completion/bash_completion")
PROGRAMS = ["korvanel", "korvanel-runs", "korvanel-sim"]
COMMAND_LINES = {"korvanel-sim": "src/sim/korvanel-sim", "korvanel-runs": "src/records/korvanel-runs"}
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

failures = []


def fail(message):
    failures.append(message)
    print(f"FAILED: {message}", file=sys.stderr)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=60, **kwargs)


def check_manual_pages(build):
    for program in PROGRAMS:
        page = build / "packaging" / "man" / f"{program}.1.gz"
        if not page.is_file():
            fail(f"no manual page {page}")
            continue
        result = run(["man", "--warnings", "-l", str(page)],
                     env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        if result.returncode != 0 or result.stderr.strip():
            fail(f"man --warnings -l {page.name}: status {result.returncode}\n{result.stderr}")
        if f"{program}" not in result.stdout or "SYNOPSIS" not in result.stdout:
            fail(f"{page.name} does not render its name and synopsis")


def help_text(build, program, *command):
    result = run([str(build / COMMAND_LINES[program]), *command, "--help"])
    if result.returncode != 0:
        fail(f"{program} {' '.join(command)} --help ended with {result.returncode}")
    return result.stdout


def commands_in_help(text):
    """The command names listed under "Subcommands:" in a program's own help (the first such
    list; the commands' own helps follow it)."""
    if "\nSubcommands:\n" not in text:
        return []
    names = []
    for line in text.split("\nSubcommands:\n", 1)[1].splitlines():
        if not line.startswith("  "):
            break
        names.append(line.split()[0])
    return names


def options_in_help(text):
    """The options a command's help lists under "Options:" (not those its prose mentions, such
    as another command's options)."""
    if "\nOptions:\n" not in text:
        return set()
    options = set()
    for line in text.split("\nOptions:\n", 1)[1].splitlines():
        if not line.startswith(" "):
            break
        match = re.match(r"\s+(?:-\w,)?(--[a-z][a-z-]*)", line)
        if match:
            options.add(match.group(1))
    return options


def complete(program, completion, words):
    """What bash-completion offers for the words typed so far (the last one being completed)."""
    line = " ".join([program, *words])
    function = "_" + program.replace("-", "_")
    script = f"""
source {BASH_COMPLETION}
source {completion}
COMP_LINE={quote(line)}
COMP_POINT=${{#COMP_LINE}}
COMP_WORDS=({' '.join(quote(w) for w in [program, *words])})
COMP_CWORD={len(words)}
{function} {program} {quote(words[-1])} {quote(([program] + words)[-2])}
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    result = run(["bash", "--norc", "--noprofile", "-c", script])
    if result.returncode != 0:
        fail(f"completing {line!r}: {result.stderr}")
    return set(word for word in result.stdout.split("\n") if word)


def quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


def check_command_line(build, source, program):
    completion = source / "packaging" / "completions" / program
    manual = (source / "packaging" / "man" / f"{program}.1").read_text().replace("\\-", "-")
    whole = help_text(build, program)
    commands = commands_in_help(whole)
    if not commands:
        fail(f"{program} --help lists no commands")
    offered = complete(program, completion, [""])
    expected = set(commands) | {"--help", "--version"}
    if offered != expected:
        fail(f"{program}: completing the first word offers {sorted(offered)}, "
             f"the program takes {sorted(expected)}")
    for option in ("--help", "--version"):
        if option not in manual:
            fail(f"{program}.1 does not name {option}")
    for command in commands:
        if command == "help":
            continue
        options = options_in_help(help_text(build, program, command))
        offered = complete(program, completion, [command, "--"])
        if offered != options:
            fail(f"{program} {command}: completion offers {sorted(offered)}, "
                 f"its help names {sorted(options)}")
        for option in options:
            if option not in manual:
                fail(f"{program}.1 does not name {command}'s option {option}")


def check_completed_values(source):
    completions = source / "packaging" / "completions"
    cases = [
        ("korvanel-sim", ["replay", "--method", ""], {"1", "2", "3", "4"}),
        ("korvanel-sim", ["simulate", "--method", ""], {"1", "2", "3", "4", "all"}),
        ("korvanel-sim", ["simulate", "--population", "u"], {"uniform"}),
        ("korvanel-sim", ["simulate", "--subjects", ""], set()),
        ("korvanel-sim", ["si"], {"simulate"}),
        ("korvanel-runs", ["ex"], {"export"}),
        ("korvanel-runs", ["export", "--subject", ""], set()),
    ]
    for program, words, expected in cases:
        offered = complete(program, completions / program, words)
        if offered != expected:
            fail(f"completing {program} {' '.join(words)!r} offers {sorted(offered)}, "
                 f"expected {sorted(expected)}")
    # File names after --csv, and only folders after --to.
    with tempfile.TemporaryDirectory() as folder:
        (Path(folder) / "table.csv").write_text("")
        (Path(folder) / "exports").mkdir()
        here = os.getcwd()
        os.chdir(folder)
        try:
            to = complete("korvanel-runs", completions / "korvanel-runs", ["export", "--to", ""])
            csv = complete("korvanel-runs", completions / "korvanel-runs", ["export", "--csv", ""])
        finally:
            os.chdir(here)
        if to != {"exports"}:
            fail(f"completing korvanel-runs export --to offers {sorted(to)}, not the folder only")
        if csv != {"exports", "table.csv"}:
            fail(f"completing korvanel-runs export --csv offers {sorted(csv)}")


def check_desktop_entry(source):
    entry = source / "src" / "app" / "desktop" / "korvanel.desktop"
    result = run(["desktop-file-validate", str(entry)])
    if result.returncode != 0 or result.stdout.strip() or result.stderr.strip():
        fail(f"desktop-file-validate {entry.name}:\n{result.stdout}{result.stderr}")


def check_metainfo(build):
    found = list((build / "packaging").glob("*.metainfo.xml"))
    if len(found) != 1:
        fail(f"expected one metainfo file in {build / 'packaging'}, found {found}")
        return
    text = found[0].read_text()
    if "@" in text:
        fail(f"{found[0].name} holds an unreplaced @VARIABLE@")
    result = run(["appstreamcli", "validate", "--no-net", "--pedantic", str(found[0])])
    if result.returncode != 0:
        fail(f"appstreamcli validate {found[0].name}:\n{result.stdout}{result.stderr}")


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def check_icons(build):
    for size in ICON_SIZES:
        path = build / "packaging" / "icons" / f"{size}x{size}" / "apps" / "korvanel.png"
        if not path.is_file():
            fail(f"no icon picture {path}")
        elif png_size(path) != (size, size):
            fail(f"{path} is {png_size(path)}, not {size}x{size}")


def check_changelog(build):
    path = build / "packaging" / "changelog.gz"
    with gzip.open(path, "rt") as changelog:
        first = changelog.readline()
    version = run([str(build / COMMAND_LINES["korvanel-sim"]), "--version"]).stdout.split()[-1]
    if not first.startswith(f"korvanel ({version}) "):
        fail(f"the changelog's newest entry {first.strip()!r} is not version {version}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True, type=Path)
    parser.add_argument("--build-dir", required=True, type=Path)
    args = parser.parse_args()
    args.source_dir, args.build_dir = args.source_dir.resolve(), args.build_dir.resolve()
    check_manual_pages(args.build_dir)
    for program in COMMAND_LINES:
        check_command_line(args.build_dir, args.source_dir, program)
    check_completed_values(args.source_dir)
    check_desktop_entry(args.source_dir)
    check_metainfo(args.build_dir)
    check_icons(args.build_dir)
    check_changelog(args.build_dir)
    print(f"installed texts: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
