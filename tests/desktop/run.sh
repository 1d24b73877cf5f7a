#!/usr/bin/env bash
# The real program on a real X server with a window manager (Xvfb and openbox), driven by
# real input events (xdotool): open a template by typing its path into the file dialog and
# pressing Enter, check that nothing of the dialog stays on screen, press "Generate",
# answer the closing message with the keyboard, press the focused "Generate" again with
# Return and then with the keypad's Enter; then type into the web path field while the
# settings file is a link to a named pipe.
#   tests/desktop/run.sh PROGRAM [DESKTOP_ENTRY]
# With a desktop entry, the window's WM_CLASS must be its StartupWMClass. The program is
# started from a copy in a folder of its own; with VELLOMAR_DESKTOP_IN_PLACE=1 it is started
# where it is (an installed launcher) and its galleries are looked for in its real folder.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing, unless
# VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead.
set -euo pipefail

program=${1:?usage: run.sh PROGRAM [DESKTOP_ENTRY]}
desktop_entry=${2:-}
for tool in Xvfb openbox xdotool xwininfo xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "desktop test: $tool is missing (packages xvfb, openbox, xdotool, x11-utils)" >&2
    [ "${VELLOMAR_REQUIRE_DESKTOP:-0}" = 1 ] && exit 1
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "desktop test FAILED: $*" >&2
  echo "windows of the program on screen:" >&2
  visible_windows >&2 || true
  exit 1
}

# Polls a command every tenth of a second, for at most the given number of seconds.
# The waits end as soon as what they wait for is there; their bound only tells a hang,
# and so covers a very busy machine.
hang=120
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# An X server on a high display number nobody uses (never :0).
source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work" -screen 0 1024x768x24 -nolisten tcp -noreset \
  || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
pids+=("$xvfb_pid")
unset WAYLAND_DISPLAY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for "$hang" wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"

# The program is started from its own folder: galleries are written beside it.
mkdir -p "$work/home" "$work/config/kvx-vellomar" "$work/pics"
if [ "${VELLOMAR_DESKTOP_IN_PLACE:-0}" = 1 ]; then
  app=$(dirname "$(readlink -f "$program")")
  start=$program
else
  app=$work/app
  mkdir -p "$app"
  cp "$program" "$app/kvx-vellomar"
  start=$app/kvx-vellomar
fi
for n in 1 2 3 4 5; do printf 'GIF89a' >"$work/pics/a$n.gif"; done
printf '[Dir]\r\nPath=%s/\r\n\r\n[Graphic]\r\nHeight=40\r\nWidth=32\r\n' "$work/pics" \
  >"$work/config/kvx-vellomar/Gallery.ini"
template="$work/home/template.html"
printf '<h1>##HEADER##</h1>##PAGES##\r\n##TABLE##\r\n' >"$template"

HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
  "$start" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

visible_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    echo "$id $(xdotool getwindowname "$id") $(xwininfo -id "$id" | awk '/-geometry/ {print $2}')"
  done
}
window_named() { xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null | head -1; }
shown() { [ -n "$(window_named "$1")" ]; }
gone() { [ -z "$(window_named "$1")" ]; }
only_main_window() { [ "$(visible_windows | wc -l)" -eq 1 ] && shown "KVX Vellomar"; }
focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(window_named "$1")" ]; }

wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear: $(cat "$work/program.log")"
main=$(window_named "KVX Vellomar")
wait_for 10 focused "KVX Vellomar" || xdotool windowactivate "$main"

if [ -n "$desktop_entry" ]; then
  # The menu matches the window to its entry by this class.
  wanted=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
  classes=$(xprop -id "$main" WM_CLASS)
  [[ "$classes" == *", \"$wanted\"" ]] || fail "WM_CLASS is $classes, the desktop entry says $wanted"
fi

# File > Open Template, with the mouse on the menu bar and the keyboard in the menu.
more_windows_than() { [ "$(visible_windows | wc -l)" -gt "$1" ]; }
xdotool mousemove --window "$main" 15 10 click 1
wait_for "$hang" more_windows_than 1 || fail "the File menu did not open"
xdotool key Down Return
wait_for "$hang" shown "Choose a template" || fail "the file dialog did not open"
wait_for "$hang" focused "Choose a template" || fail "the file dialog did not take the keyboard"
# Typed as a user types: the dialog's completion list opens on the way.
xdotool type --delay 30 "$template"
wait_for 5 more_windows_than 2 || true
xdotool key Return
wait_for "$hang" gone "Choose a template" || fail "the file dialog did not close on Enter"
wait_for "$hang" only_main_window || fail "something of the file dialog stayed on screen"

# Generate: the button spans the bottom of the window.
press_generate() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 10)) click 1
}
answer() { # waits for the message box of that title, presses the key, waits for it to close
  wait_for "$hang" shown "$1" || fail "no \"$1\" message after pressing Generate"
  wait_for "$hang" focused "$1" || fail "the \"$1\" message did not take the keyboard"
  xdotool key "$2"
  wait_for "$hang" gone "$1" || fail "the \"$1\" message did not close on $2"
}

press_generate
answer "Gallery Created" Return
[ -f "$app/Gallery1/page1.html" ] || fail "no page was written"
press_generate
answer "Gallery exists" Return # Yes is the default button
answer "Gallery Created" Return
grep -q 'a5.gif' "$app/Gallery1/page1.html" || fail "page 1 lacks a picture"

# The focus is back on Generate, which the mouse pressed: Return and keypad Enter press it.
for key in Return KP_Enter; do
  wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
  rm -f "$app/Gallery1/page1.html"
  xdotool key "$key"
  answer "Gallery exists" Return
  answer "Gallery Created" Return
  [ -f "$app/Gallery1/page1.html" ] || fail "$key on Generate wrote no page"
done
only_main_window || fail "a window stayed open after the last message"

# The settings file turned into a link to a named pipe while the program runs: typing into the
# web path field (bottom right of the Settings page) tells once, with a box that takes the
# keyboard; typing on tells nothing more, the field keeps every key and the pipe stays.
mkfifo "$work/pipe"
ln -sf "$work/pipe" "$work/config/kvx-vellomar/Gallery.ini"
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 264 $((HEIGHT - 41)) click 1
xdotool key End
# One key: the box opens on it and takes the keys typed after it until it is answered.
xdotool type --delay 30 "a"
wait_for "$hang" shown "Settings not saved" || fail "no \"Settings not saved\" message while typing"
wait_for "$hang" focused "Settings not saved" || fail "the \"Settings not saved\" message did not take the keyboard"
xdotool key Return
wait_for "$hang" gone "Settings not saved" || fail "the \"Settings not saved\" message did not close on Return"
wait_for "$hang" focused "KVX Vellomar" || fail "the keyboard did not come back to the window"
xdotool type --delay 30 "cd"
# A second settings box would stand in front of these.
press_generate
answer "Gallery exists" Return
answer "Gallery Created" Return
grep -q '/Images/Avatars/acd/a5.gif' "$app/Gallery1/page1.html" \
  || fail "the web path field did not keep what was typed: $(grep -o '[^"]*a5.gif' "$app/Gallery1/page1.html")"
[ -p "$work/pipe" ] || fail "the named pipe was replaced"
[ -L "$work/config/kvx-vellomar/Gallery.ini" ] || fail "the settings file's link was replaced"
only_main_window || fail "a window stayed open after the last message"
echo "desktop test passed"
