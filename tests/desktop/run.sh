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
desktop_test="desktop test"
source "$(dirname "$0")/../support/desktop.sh"
need_tools "xvfb, openbox, xdotool, x11-utils" Xvfb openbox xdotool xwininfo xprop
make_work_folder
tell_failure() {
  echo "windows of the program on screen:"
  visible_windows
}

start_x_server
unset WAYLAND_DISPLAY
start_openbox

make_gallery_inputs
# The program is started from its own folder: galleries are written beside it.
if [ "${VELLOMAR_DESKTOP_IN_PLACE:-0}" = 1 ]; then
  app=$(dirname "$(readlink -f "$program")")
  start=$program
else
  app=$work/app
  mkdir -p "$app"
  cp "$program" "$app/kvx-vellomar"
  start=$app/kvx-vellomar
fi

start_program() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
    "$start" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
}
start_program

visible_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    echo "$id $(xdotool getwindowname "$id") $(xwininfo -id "$id" | awk '/-geometry/ {print $2}')"
  done
}
only_main_window() { [ "$(visible_windows | wc -l)" -eq 1 ] && shown "KVX Vellomar"; }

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
generate_by_mouse_and_keys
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
answer "Settings not saved" Return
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

# Ctrl+Q: the program ends by itself, with status 0.
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
xdotool key ctrl+q
expect_clean_end "$program_pid" "$work/program.log"

# Again, with a template opened through the file dialog (Ctrl+O, its path typed), and the
# window closed by the window manager.
rm -f "$work/config/kvx-vellomar/Gallery.ini"
make_gallery_inputs
start_program
wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear again: $(cat "$work/program.log")"
main=$(window_named "KVX Vellomar")
wait_for 10 focused "KVX Vellomar" || xdotool windowactivate "$main"
open_template_with_keys "$template"
xdotool key alt+F4 # openbox's Close: the window is asked to close, as by its close button
expect_clean_end "$program_pid" "$work/program.log"
echo "desktop test passed"
