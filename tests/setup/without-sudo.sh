#!/usr/bin/env bash
# scripts/setup.sh as a user who is not root, on a machine with and without sudo. Both
# run with stand-ins for id, dpkg-query, sudo and cmake, so nothing is installed or built.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/setup.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/checks.sh"

# A PATH with only what the script needs before it builds, and the stand-ins.
bin="$work/bin"
mkdir -p "$bin"
for tool in bash dirname nproc grep cat env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || echo "uid=1000(user)"\n' >"$bin/id"
# Everything is installed except the default font.
printf '#!/bin/sh\nfor last; do :; done\n[ "$last" = fonts-dejavu-core ] || printf "install ok installed"\n' \
  >"$bin/dpkg-query"
printf '#!/bin/sh\necho "cmake was run" >>"%s/log"\nexit 3\n' "$work" >"$bin/cmake"
chmod +x "$bin"/id "$bin"/dpkg-query "$bin"/cmake

# Without sudo: the missing packages and the command to run as root, then a clear failure.
PATH="$bin" bash "$script" run >"$work/out" 2>"$work/err"
status=$?
check "exits 1 without sudo (was $status)" [ "$status" -eq 1 ]
check "names the missing package" grep -q "missing: fonts-dejavu-core" "$work/err"
check "gives the command to run as root" \
  grep -qF "su -c 'apt-get update && apt-get install -y fonts-dejavu-core'" "$work/err"
check "builds nothing" [ ! -e "$work/log" ]
check "does not mention sudo: command not found" bash -c "! grep -q 'command not found' '$work/err'"

# With sudo: installs through it and goes on to the build, as before.
printf '#!/bin/sh\necho "sudo $*" >>"%s/log"\n' "$work" >"$bin/sudo"
chmod +x "$bin/sudo"
PATH="$bin" bash "$script" run >"$work/out" 2>"$work/err"
status=$?
check "goes on to the build with sudo (cmake's status 3, was $status)" [ "$status" -eq 3 ]
check "updates the package lists through sudo" grep -qx "sudo apt-get update" "$work/log"
check "installs the missing package through sudo" \
  grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y fonts-dejavu-core" "$work/log"
check "then builds" grep -qx "cmake was run" "$work/log"

checks_summary
