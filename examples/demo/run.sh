#!/bin/sh
# Updates a simulated board from version 1.00 to 1.01. Usage: run.sh BUILD_FOLDER
set -eu

build=$(cd "$1" && pwd)
rm -rf "$build/demo"
mkdir "$build/demo"
cd "$build/demo"
"$build/examples/demo/make_demo_board"
export KOVRA_BOARD=board

k4rkvt() {
    printf '\n$ k4rkvt %s\n' "$*"
    "$build/k4rkvt" "$@" </dev/null
}

k4rkvt -SC
k4rkvt NEW.FD
printf '\n(the machine restarts)\n'
grep -q '^end how=restart' board/trace.log
k4rkvt -SC

"$build/k4rkvt" -SC | grep -q ': 1\.01$'
serial=$(grep -a -o 'SN-0042-DEMO' board/flash.bin)
printf '\nThe board runs the new version and has kept its serial number, %s.\n' "$serial"
printf 'Its files and the image are in %s.\n' "$1/demo"
