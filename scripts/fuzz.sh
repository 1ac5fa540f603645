#!/bin/sh
# Runs every fuzzer of a build folder, each first over its inputs in fuzz/corpus/.
# Usage: fuzz.sh BUILD SECONDS JOBS [SEED]
#
# What the fuzzers learn stays in BUILD/work for the next run. With a seed they start afresh.
# Once a finding is mended, copy its input to fuzz/corpus/<target>/.
set -eu

run_one() {
    build=$1 seconds=$2 seed=$3 name=$4
    work=$build/work/$name
    [ "$seed" -eq 0 ] || rm -rf "$work"
    mkdir -p "$work/corpus"
    # Every input gets a fresh board and disk, which is much quicker in memory.
    scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    trap 'exit 1' INT TERM

    set -- "$work/corpus"
    [ ! -d "fuzz/corpus/$name" ] || set -- "$@" "fuzz/corpus/$name"
    [ ! -f "fuzz/$name.dict" ] || set -- "-dict=fuzz/$name.dict" "$@"
    # Leaks are looked for at the end. After each input that would take most of the time.
    if TMPDIR=$scratch "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -seed="$seed" \
        -timeout=60 -max_len=4096 -len_control=0 -detect_leaks=0 -purge_allocator_interval=-1 \
        -artifact_prefix="$work/" "$@" >"$work/log" 2>&1; then
        echo "$name: $(grep DONE "$work/log")"
    else
        tail -n 60 "$work/log"
        echo "$name: FAILED; see $work/log"
        exit 1
    fi
}

if [ "$1" = --one ]; then
    shift
    run_one "$@"
    exit
fi

for program in "$1"/fuzz/fuzz_*; do
    echo "${program##*/fuzz_}"
done | xargs -n 1 -P "$3" "$0" --one "$1" "$2" "${4:-0}"
