#!/usr/bin/env bash
# The window on a small real screen: Xvfb at 640 x 480 with openbox, and the program at twice
# the pixels (QT_SCALE_FACTOR=2), where the window is larger than the screen. Its frame, title
# bar included, must start on the screen, never above or left of it, where it could not be
# reached to move the window. Ctrl+Q then ends the program, with status 0.
#   tests/desktop/placement.sh PROGRAM
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing, unless
# VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead.
set -euo pipefail

program=${1:?usage: placement.sh PROGRAM}
desktop_test="placement test"
source "$(dirname "$0")/../support/desktop.sh"
need_tools "xvfb, openbox, xdotool, x11-utils" Xvfb openbox xdotool xwininfo xprop
make_work_folder

start_xvfb "$work" -screen 0 640x480x24 -nolisten tcp -noreset \
  || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
pids+=("$xvfb_pid")
unset WAYLAND_DISPLAY
start_openbox

mkdir -p "$work/home" "$work/config" "$work/app"
cp "$program" "$work/app/kvx-vellomar"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 \
  "$work/app/kvx-vellomar" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear: $(cat "$work/program.log")"
main=$(window_named "KVX Vellomar")
# Framed once openbox says how wide its frame is on each side.
framed() { xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q ' = '; }
wait_for "$hang" framed || fail "openbox did not frame the window"
# Where the frame is now; true when it starts on the screen.
frame_on_screen() {
  read -r left _ top _ < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.* = //; s/,//g')
  read -r x y < <(xwininfo -id "$main" \
    | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
  read -r width height < <(xwininfo -id "$main" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
  frame_x=$((x - left))
  frame_y=$((y - top))
  ((frame_x >= 0 && frame_y >= 0))
}
# The window manager frames and moves the window a moment after it is shown, and the program
# may place it once more then: the frame must come to rest on the screen.
wait_for "$hang" frame_on_screen \
  || fail "the window's frame is at $frame_x,$frame_y, above or left of the 640 x 480 screen"
((width + left > 640 || height + top > 480)) || fail "the window (${width}x$height) fits the screen: nothing is tested"
echo "the frame is at $frame_x,$frame_y; the window ${width}x$height"

wait_for 10 focused "KVX Vellomar" || xdotool windowactivate "$main"
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard"
xdotool key ctrl+q
expect_clean_end "$program_pid" "$work/program.log"
echo "placement test passed"
