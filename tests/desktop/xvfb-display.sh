#!/usr/bin/env bash
# The display number the tests' X servers take (tests/support/xvfb.sh): from 100-999, never
# :0, and another one when the first pick is taken, by a real Xvfb already there, by a lock
# file, or by a server that Xvfb cannot listen beside. Exits 77 (skipped) without Xvfb, unless
# VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../support/checks.sh"
high() { [[ "$1" =~ ^:[0-9]+$ ]] && [ "${1#:}" -ge 100 ] && [ "${1#:}" -le 999 ]; }
first_pick() { # the number start_xvfb picks first after RANDOM=$1
  RANDOM=$1
  echo $((100 + RANDOM % 900))
}

# A stand-in Xvfb: the numbers it was asked for, and a refusal for those in $work/refused.
mkdir -p "$work/bin" "$work/tmp"
cat >"$work/bin/Xvfb" <<EOF
#!/bin/bash
echo "\${1#:}" >>"$work/asked"
if grep -qx "\${1#:}" "$work/refused" 2>/dev/null; then
  echo "Cannot establish any listening sockets - Make sure an X server isn't already running"
  exit 1
fi
echo "\${1#:}" >&3
exec sleep 300
EOF
chmod +x "$work/bin/Xvfb"
fake() { # seed, then the numbers refused; runs start_xvfb with the stand-in
  local seed=$1
  shift
  : >"$work/asked"
  printf '%s\n' "$@" >"$work/refused"
  mkdir -p "$work/fake"
  (
    PATH="$work/bin:$PATH"
    xvfb_tmp=$work/tmp
    source "$here/../support/xvfb.sh"
    RANDOM=$seed
    start_xvfb "$work/fake" || exit 1
    kill "$xvfb_pid"
    echo "$DISPLAY" >"$work/display-was"
  )
}

first=$(first_pick 11)
fake 11 "$first"
check "a refused number is tried once" [ "$(grep -cx "$first" "$work/asked")" -eq 1 ]
check "then another one is tried" [ "$(wc -l <"$work/asked")" -eq 2 ]
check "and taken (was $(cat "$work/display-was"))" \
  [ "$(cat "$work/display-was")" = ":$(tail -1 "$work/asked")" ]
check "which is high" high "$(cat "$work/display-was")"

first=$(first_pick 12)
touch "$work/tmp/.X$first-lock"
mkdir -p "$work/tmp/.X11-unix"
fake 12
check "a number with a lock file is not tried" bash -c "! grep -qx '$first' '$work/asked'"
second=$(tail -1 "$work/asked")
touch "$work/tmp/.X11-unix/X$second"
fake 12
check "nor one with a socket" [ "$(grep -c . "$work/asked")$(grep -cx "$second" "$work/asked")" = 10 ]
rm -rf "$work/tmp"/.X*

for seed in 1 2 3 4 5 6 7 8 9 10; do fake "$seed"; high "$(cat "$work/display-was")" || break; done
check "every number picked is from 100-999" high "$(cat "$work/display-was")"

# The real server: a second start from the same first pick finds it taken and takes another.
if ! command -v Xvfb >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb display test: Xvfb or xwininfo is missing (packages xvfb, x11-utils)" >&2
  [ "${VELLOMAR_REQUIRE_DESKTOP:-0}" = 1 ] && exit 1
  [ "$failures" -eq 0 ] && exit 77
else
  source "$here/../support/xvfb.sh"
  displays=()
  for run in 1 2; do
    mkdir -p "$work/real$run"
    RANDOM=21
    if start_xvfb "$work/real$run" -nolisten tcp; then
      pids+=("$xvfb_pid")
      displays+=("$DISPLAY")
    fi
  done
  check "two real servers start (${displays[*]})" [ "${#displays[@]}" -eq 2 ]
  two_high() { high "$1" && high "$2" && [ "$1" != "$2" ]; }
  check "on two different high numbers" two_high "${displays[0]:-}" "${displays[1]:-}"
  answers() { xwininfo -display "$1" -root >/dev/null; }
  for display in "${displays[@]}"; do check "the server on $display answers" answers "$display"; done
fi

checks_summary
