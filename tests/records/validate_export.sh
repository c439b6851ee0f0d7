#!/usr/bin/env bash
# Exports each folder of journals given with korvanel-runs (reading it as the runs folder, as
# the program finds it) and checks the dataset with the BIDS validator labs use: any error
# fails the test, warnings are shown and allowed.
#   validate_export.sh KORVANEL_RUNS BIDS_VALIDATOR JOURNALS_FOLDER...
set -euo pipefail
runs_tool=$1
validator=$2
shift 2
if [[ ! -x $validator ]]; then
    echo "no BIDS validator at $validator (scripts/setup installs it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for journals in "$@"; do
    name=$(basename "$journals")
    mkdir -p "$work/$name/data/korvanel"
    cp -r "$journals" "$work/$name/data/korvanel/runs"
    XDG_DATA_HOME="$work/$name/data" "$runs_tool" export --to "$work/$name/export" >/dev/null
    # The validator's own exit status says nothing finer than its report does.
    "$validator" "$work/$name/export" --json >"$work/$name/report.json" 2>/dev/null || true
    python3 - "$name" "$work/$name/report.json" <<'PYTHON' || status=1
import json
import sys

name, path = sys.argv[1], sys.argv[2]
with open(path) as report_file:
    issues = json.load(report_file)["issues"]
for kind in ("errors", "warnings"):
    for issue in issues[kind]:
        files = [f["file"]["relativePath"] for f in issue.get("files", []) if f.get("file")]
        print(f"{name}: {kind[:-1]} {issue['key']}: {issue.get('reason', '')} {files[:3]}")
print(f"{name}: {len(issues['errors'])} errors, {len(issues['warnings'])} warnings")
sys.exit(1 if issues["errors"] else 0)
PYTHON
done
exit $status
