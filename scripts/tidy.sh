#!/usr/bin/env bash
# clang-tidy over our own sources with the checked-in .clang-tidy; fails on any finding.
#   scripts/tidy.sh [build-folder-with-compile_commands.json]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" >/dev/null
mapfile -t sources < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp')
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${sources[@]}"
