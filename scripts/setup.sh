#!/usr/bin/env bash
# Sets up a Debian 12 machine for KVX Vellomar, builds it, then starts it or tests it.
#   scripts/setup.sh run    install what is missing, build, start the program
#   scripts/setup.sh test   install what is missing, build, run every check
set -euo pipefail

mode=${1:-run}
case "$mode" in
  run | test) ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
jobs=$(nproc)

packages=(cmake g++ make qt6-base-dev fonts-dejavu-core)
if [ "$mode" = test ]; then
  # benchmarks are built with the tests; clang for the fuzzers and static analysis;
  # clang-format for the formatting check;
  # mount (util-linux) for the full-disk and read-only tests; an X server, a window manager
  # and xdotool for the real-desktop tests; strace for the test of the order of the syncs
  packages+=(libbenchmark-dev clang libclang-rt-14-dev clang-tidy clang-format util-linux
    xvfb openbox xdotool x11-utils strace)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      # The usual case when a root password was set at installation: no sudo.
      echo "$0: these packages are missing: ${missing[*]}" >&2
      echo "Install them as root, then run this script again:" >&2
      echo "  su -c 'apt-get update && apt-get install -y ${missing[*]}'" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# The configurations are CMakePresets.json's: program, normal, sanitize and fuzz, in the
# folders build, build-sanitize and build-fuzz.
if [ "$mode" = run ]; then
  cmake --preset program
  cmake --build --preset program -j"$jobs"
  exec build/src/kvx-vellomar
fi

export QT_QPA_PLATFORM=offscreen
# The real-desktop stage (ctest label "desktop") must run here, not be skipped.
export VELLOMAR_REQUIRE_DESKTOP=1
# The cases that need mount (ctest label "root") show as skipped for a user who is not root;
# as root, and so in CI, they must run.
if [ "$(id -u)" -eq 0 ]; then
  export VELLOMAR_REQUIRE_MOUNTS=${VELLOMAR_REQUIRE_MOUNTS:-1}
fi

# A workflow takes its parallel jobs from these.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

echo "== normal build: every test"
cmake --workflow --preset test

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build: every test"
cmake --workflow --preset sanitize

echo "== fuzzers: build with libFuzzer and a short run from the seed corpus"
cmake --workflow --preset fuzz
for target in replace pages onepass; do
  scratch=$(mktemp -d)
  build-fuzz/tests/fuzz/fuzz_$target -max_total_time=20 -max_len=4096 \
    -artifact_prefix="$scratch/" "$scratch" "tests/fuzz/corpus/$target"
  rm -rf "$scratch"
done

echo "== static analysis"
scripts/tidy.sh build

echo "== formatting"
scripts/format-check.sh
