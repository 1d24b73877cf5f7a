#!/usr/bin/env bash
# clang-tidy over our own sources with the checked-in .clang-tidy; fails on any finding.
#   scripts/tidy.sh [build-folder-with-compile_commands.json [source ...]]
# The folder is the normal preset's (build-normal) unless given; it holds the tests too.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-normal}
[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" >/dev/null
shift || true
if [ $# -gt 0 ]; then
  sources=("$@")
else
  mapfile -t sources < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'packaging/*.cpp')
fi
# Each file's command line and its "N warnings generated." (warnings from system headers,
# which the checks do not report) are left out; findings, and a failing status, get through.
noise=$'^(\e\\[[0-9;]*m)*(clang-tidy(-[0-9]+)? .* -quiet .*|[0-9]+ warnings?( and [0-9]+ errors?)? generated\\.)$'
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${sources[@]}" 2>&1 | { grep -v -E "$noise" || true; }
echo "clang-tidy: ${#sources[@]} files, no findings"
