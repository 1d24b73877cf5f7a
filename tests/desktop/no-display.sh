#!/usr/bin/env bash
# The real program started where there is no display: one line that says so on stderr,
# status 1, nothing on stdout and nothing written, in place of Qt's abort. No display at all,
# and displays that do not answer: an X display without its server, a stale ssh forward, a
# Wayland socket that is not there or that a compositor that was killed left behind (with
# weston, when it is installed).
#   tests/desktop/no-display.sh PROGRAM
set -euo pipefail

program=${1:?usage: no-display.sh PROGRAM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "no-display test FAILED: $*" >&2
  exit 1
}
expected='KVX Vellomar needs a graphical desktop (X11 or Wayland); start it from a desktop session.'

# Each case: a description, then the environment changes for env.
run_case() {
  local what=$1
  shift
  rm -rf "${work:?}/home" "${work:?}/config" "${work:?}/runtime"
  mkdir "$work/home" "$work/config" "$work/runtime"
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$@" \
    "$program" >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq 1 ] || fail "$what: status $status, stderr: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "$expected" ] || fail "$what: stderr is: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: not one line"
  [ ! -s "$work/out" ] || fail "$what: stdout is: $(cat "$work/out")"
  [ -z "$(find "$work/home" "$work/config" -mindepth 1)" ] || fail "$what: wrote $(find "$work/home" "$work/config" -mindepth 1)"
  echo "ok: $what"
}

run_case "no display at all"
run_case "both displays empty" DISPLAY= WAYLAND_DISPLAY=
run_case "X11 asked for without a display" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0
run_case "a Wayland session without its compositor" XDG_SESSION_TYPE=wayland
run_case "Wayland, then X11, asked for without either" "QT_QPA_PLATFORM=wayland;xcb"

# A display number no server has (neither its socket nor its lock file is there), and an ssh
# forward's address where nothing listens any more.
for ((tries = 0; tries < 100; tries++)); do
  number=$((100 + RANDOM % 900))
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || break
done
run_case "an X display without its server" DISPLAY=":$number"
run_case "X11 asked for, its display without its server" QT_QPA_PLATFORM=xcb DISPLAY=":$number.0"
run_case "a stale ssh forward" DISPLAY="127.0.0.1:$number.0"
run_case "a Wayland display whose socket is not there" WAYLAND_DISPLAY=wayland-stale
run_case "Wayland asked for, its socket not there" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-stale
run_case "neither display answers" DISPLAY=":$number" WAYLAND_DISPLAY=wayland-stale

if command -v weston >/dev/null; then
  # weston killed: its socket stays, and nothing listens on it.
  mkdir -m 700 "$work/stale"
  XDG_RUNTIME_DIR="$work/stale" weston --backend=headless-backend.so --socket=wayland-stale \
    --idle-time=0 >"$work/weston.log" 2>&1 &
  weston_pid=$!
  for ((ticks = 0; ticks < 1200; ticks++)); do # the bound only tells a hang
    [ -S "$work/stale/wayland-stale" ] && break
    kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start: $(cat "$work/weston.log")"
    sleep 0.1
  done
  kill -KILL "$weston_pid"
  wait "$weston_pid" 2>/dev/null || true
  [ -S "$work/stale/wayland-stale" ] || fail "weston's socket is gone"
  run_case "a Wayland socket left by a compositor that was killed" \
    XDG_RUNTIME_DIR="$work/stale" WAYLAND_DISPLAY=wayland-stale
  run_case "Wayland asked for, its compositor killed" QT_QPA_PLATFORM=wayland \
    XDG_RUNTIME_DIR="$work/stale" WAYLAND_DISPLAY=wayland-stale
  mv "$work/stale/wayland-stale" "$work/stale/wayland-0"
  run_case "the default Wayland socket left by a compositor that was killed" \
    XDG_RUNTIME_DIR="$work/stale"
else
  echo "skipped: a Wayland socket left by a compositor that was killed: needs weston"
fi
echo "no-display test passed"
