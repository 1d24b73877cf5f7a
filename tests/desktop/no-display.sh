#!/usr/bin/env bash
# The real program started where there is no display: one line that says so on stderr,
# status 1, nothing on stdout and nothing written, in place of Qt's abort.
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
echo "no-display test passed"
