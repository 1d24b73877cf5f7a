#!/usr/bin/env bash
# The normal build and every one of its tests as an ordinary user, for a test run as root:
# root's rights would hide a test that passes only as root. A temporary user builds a copy of
# the sources in a home of its own and runs the suite there; the cases that need root (ctest
# label "root") must show as skipped, everything else must pass. The user and its home are
# removed afterwards.
#   scripts/test-as-user.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: run this as root; as an ordinary user, the test command is this already" >&2
  exit 2
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

source tests/install/temporary-user.sh
home=$(mktemp -d)
cleanup() {
  local status=$?
  remove_temporary_user || status=1
  rm -rf "$home"
  exit "$status"
}
trap cleanup EXIT
# A copy of the sources, without build folders: the user builds in its own.
mkdir "$home/src"
tar --exclude='./build*' --exclude=./.git -cf - . | tar -C "$home/src" -xf -
# A login's runtime folder, and no session bus: nothing started here may outlive the test.
mkdir -m 700 "$home/runtime"
make_temporary_user "vellomar-u$$" "$home"
user=$temporary_user

# A clean environment, as a login would give: nothing of root's asks for the root-only cases.
log=$home/suite.log
status=0
runuser -u "$user" -- env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$home/runtime" DBUS_SESSION_BUS_ADDRESS="$(bus_address "$home/runtime")" \
  CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs" VELLOMAR_REQUIRE_DESKTOP=1 \
  bash -c 'cd "$HOME/src" && cmake --preset normal -DVELLOMAR_BUILD_BENCHMARKS=OFF >/dev/null \
    && cmake --build --preset normal && ctest --preset normal' 2>&1 | tee "$log" \
  || status=$?
build=$home/src/build-normal
skipped=$(bash scripts/skipped-tests.sh "$log" "$build")
printf '%s\n' "$skipped"
[ "$status" -eq 0 ] || { echo "$0: the suite failed as the ordinary user $user" >&2; exit 1; }

# Every root-only case was skipped, with its reason, rather than run or passed.
roots=$(runuser -u "$user" -- bash -c 'cd "$0" && ctest -N -L root -FA .' "$build" \
  | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$roots" ] || { echo "$0: no ctest entry has the label root" >&2; exit 1; }
while IFS= read -r case; do
  grep -qF "   $case  skipped: needs root (" <<<"$skipped" || {
    echo "$0: the root-only case $case was not skipped with its reason for the ordinary user" >&2
    exit 1
  }
done <<<"$roots"
echo "== as the ordinary user $user: every test passed, the root-only cases skipped"
