#!/usr/bin/env bash
# korvanel-sim on a Slurm cluster: one simulation split into N shards that run as an array
# job, then merged into exactly the tables one unsharded run would print and write.
#
#   docs/korvanel-sim-slurm.sh submit N OUTDIR [simulate settings ...]
#
# submits the array (task K runs `korvanel-sim simulate SETTINGS --shard K/N`) and a merge job
# that starts once every task has succeeded. OUTDIR (on a file system the nodes share) gets
# shard-K.results and shard-K.log per task, then table.txt (what simulate prints), table.csv,
# plot.svg, subjects.csv and merge.log. For example, the model population at full size in 10
# shards:
#
#   docs/korvanel-sim-slurm.sh submit 10 ~/sim/mep-model --population mep-model \
#       --subjects 25000 --steps 50 --seed 1
#
# The program is taken from $KORVANEL_SIM (default: korvanel-sim on the PATH). Each task uses
# the CPUs Slurm gives it (--cpus-per-task below, or as given to sbatch). Slurm schedules;
# this script only says what each task runs.
#
#SBATCH --job-name=korvanel-sim
#SBATCH --cpus-per-task=2
#SBATCH --time=01:00:00
set -euo pipefail

sim=${KORVANEL_SIM:-korvanel-sim}

usage() {
    echo "usage: $0 submit N OUTDIR [simulate settings ...]" >&2
    exit 2
}

[ $# -ge 3 ] || usage
mode=$1
shards=$2
out=$3
shift 3
case $shards in '' | *[!0-9]*) usage ;; esac
[ "$shards" -ge 1 ] || usage

case $mode in
submit)
    mkdir -p "$out"
    array=$(sbatch --parsable --array="0-$((shards - 1))" --output="$out/shard-%a.log" \
        "$0" shard "$shards" "$out" "$@")
    sbatch --parsable --dependency="afterok:${array%%;*}" --output="$out/merge.log" \
        "$0" merge "$shards" "$out"
    ;;
shard)
    k=${SLURM_ARRAY_TASK_ID:?shard runs as a task of the array job}
    "$sim" simulate "$@" --threads "${SLURM_CPUS_PER_TASK:-1}" \
        --shard "$k/$shards" --results "$out/shard-$k.results"
    ;;
merge)
    files=()
    for ((k = 0; k < shards; k++)); do
        files+=("$out/shard-$k.results")
    done
    "$sim" merge --csv "$out/table.csv" --svg "$out/plot.svg" \
        --subjects-csv "$out/subjects.csv" "${files[@]}" >"$out/table.txt.new"
    mv "$out/table.txt.new" "$out/table.txt"
    ;;
*)
    usage
    ;;
esac
