#!/usr/bin/env bash
# The real program as a Wayland client: weston nested on Xvfb with its X11 backend, the
# program on weston (QT_QPA_PLATFORM=wayland, no DISPLAY), driven by real input events
# (xdotool sends X events to weston's window, which weston hands to the program): open a
# template through the File menu and the file dialog, press "Generate" with the mouse, answer
# the boxes with the keyboard, press the focused "Generate" with Return and keypad Enter, end
# the program with Ctrl+Q. A second run, with the toolkit's own title bar, opens a template
# and ends by a click on that title bar's close button. Each run must end with status 0 and
# nothing a sanitizer reports.
#   tests/desktop/wayland.sh PROGRAM [DESKTOP_ENTRY]
# With a desktop entry, the window's Wayland app_id must be the entry's name. What is on
# screen is read from the program's own protocol log (WAYLAND_DEBUG): its windows and their
# titles, which has the keyboard, where the pointer is on it. Exits 77 (skipped) when Xvfb,
# weston or xdotool is missing, unless VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead.
set -euo pipefail

program=${1:?usage: wayland.sh PROGRAM [DESKTOP_ENTRY]}
desktop_entry=${2:-}
desktop_test="Wayland desktop test"
source "$(dirname "$0")/../support/desktop.sh"
need_tools "xvfb, weston, xdotool, x11-utils" Xvfb weston xdotool xwininfo
make_work_folder
log=$work/wayland.log
tell_failure() {
  echo "the program's windows:"
  state
  echo "weston said:"
  tail -20 "$work/weston.log"
  echo "the program said (without its protocol log):"
  grep -v '^\[' "$log" | tail -20
  echo "the end of its protocol log:"
  grep '^\[' "$log" | tail -15
  if [ -n "${program_pid:-}" ] && [ -r "/proc/$program_pid/wchan" ]; then
    echo "the program waits in: $(cat "/proc/$program_pid/wchan"), $(grep '^State' "/proc/$program_pid/status")"
  fi
  ps -o pid,stat,wchan:20,etime,args -u "$(id -u)" | grep -E 'weston|kvx-vellomar' | grep -v grep
}

start_x_server

# weston's output only a little larger than the window, so that its centre is on the window
# wherever the shell places it. No on-screen keyboard: as an input method it would take the
# keys typed into text fields. No panel.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
socket=vellomar-wayland
printf '[core]\nidle-time=0\n\n[input-method]\npath=\n\n[shell]\npanel-position=none\n' \
  >"$work/weston.ini"
output_w=420
output_h=380
weston --config="$work/weston.ini" --backend=x11-backend.so --socket="$socket" \
  --width="$output_w" --height="$output_h" >"$work/weston.log" 2>&1 &
pids+=($!)
weston_window() { xwininfo -root -children 2>/dev/null | awk '/"Weston Compositor/ { print $1; exit }'; }
weston_running() { [ -S "$XDG_RUNTIME_DIR/$socket" ] && [ -n "$(weston_window)" ]; }
wait_for "$hang" weston_running || fail "weston did not start"
weston=$(weston_window)

make_gallery_inputs
app=$work/app
mkdir -p "$app"
cp "$program" "$app/kvx-vellomar"

# Without the toolkit's own title bar the surface is the window itself, as the X stage's
# window is its client area: positions below are the same. With decorated=1, the title bar.
start_program() {
  local decorations=(QT_WAYLAND_DISABLE_WINDOWDECORATION=1)
  [ "${decorated:-0}" = 0 ] || decorations=()
  env -u DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=wayland \
    WAYLAND_DISPLAY="$socket" "${decorations[@]}" WAYLAND_DEBUG=client \
    "$app/kvx-vellomar" >"$work/program.out" 2>"$log" &
  program_pid=$!
  pids+=("$program_pid")
  watched_pid=$program_pid # every wait fails at once when it ends
}
start_program

# What the protocol log says now: "window SURFACE TITLE" for each window that is up,
# "focus SURFACE" (the keyboard's), "pointer SURFACE X Y", "popups N", "app_id ID".
state() {
  awk '
    function id(text, kind) { return match(text, kind "@[0-9]+") ? substr(text, RSTART, RLENGTH) : "" }
    /get_xdg_surface\(new id xdg_surface@/ { split($0, a, "new id "); xs[id(a[2], "xdg_surface")] = id(a[2], "wl_surface") }
    /\.get_toplevel\(new id xdg_toplevel@/ { t = id(substr($0, index($0, "new id")), "xdg_toplevel"); up[t] = 1; surf[t] = xs[id($0, "xdg_surface")]; title[t] = "" }
    /xdg_toplevel@[0-9]+\.set_title\("/ { t = id($0, "xdg_toplevel"); s = substr($0, index($0, "set_title(\"") + 11); title[t] = substr(s, 1, length(s) - 2) }
    /xdg_toplevel@[0-9]+\.set_app_id\("/ { s = substr($0, index($0, "set_app_id(\"") + 12); app = substr(s, 1, length(s) - 2) }
    /xdg_toplevel@[0-9]+\.destroy\(\)/ { delete up[id($0, "xdg_toplevel")] }
    /\.get_popup\(new id xdg_popup@/ { popup[id(substr($0, index($0, "new id")), "xdg_popup")] = 1 }
    /xdg_popup@[0-9]+\.destroy\(\)/ { delete popup[id($0, "xdg_popup")] }
    /wl_keyboard@[0-9]+\.enter\(/ { focus = id($0, "wl_surface") }
    /wl_keyboard@[0-9]+\.leave\(/ { focus = "" }
    /wl_pointer@[0-9]+\.enter\(/ { split($0, a, ", "); pointer = id($0, "wl_surface"); px = a[3] + 0; py = a[4] + 0 }
    /wl_pointer@[0-9]+\.motion\(/ { split($0, a, ", "); px = a[2] + 0; py = a[3] + 0 }
    /wl_pointer@[0-9]+\.leave\(/ { pointer = "" }
    END {
      for (t in up) print "window", surf[t], title[t]
      n = 0; for (p in popup) n++
      print "focus", focus; print "pointer", pointer, int(px), int(py); print "popups", n; print "app_id", app
    }' "$log"
}
surface_of() { state | awk -v t="$1" '$1 == "window" { s = $2; $1 = ""; $2 = ""; sub(/^  /, ""); if ($0 == t) print s }' | head -1; }
# On weston these replace the X server's: the program's windows as its protocol log tells.
shown() { [ -n "$(surface_of "$1")" ]; }
gone() { [ -z "$(surface_of "$1")" ]; }
focused() { [ -n "$(surface_of "$1")" ] && state | grep -qx "focus $(surface_of "$1")"; }
popup_open() { ! state | grep -qx 'popups 0'; }
only_main_window() {
  [ "$(state | grep -c '^window ')" -eq 1 ] && shown "KVX Vellomar" && ! popup_open
}

wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear"
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard"
main=$(surface_of "KVX Vellomar")

if [ -n "$desktop_entry" ]; then
  # Wayland compositors match the window to its entry by the app_id.
  wanted=$(basename "$desktop_entry" .desktop)
  state | grep -qx "app_id $wanted" || fail "the app_id is not $wanted: $(state | grep '^app_id')"
fi

# Where the window is on weston's output: the pointer on it reports where it is on the window.
xdotool mousemove --window "$weston" $((output_w / 2)) $((output_h / 2))
pointer_on_main() { state | grep -q "^pointer $main "; }
wait_for "$hang" pointer_on_main || fail "the pointer in the middle of weston is not on the window"
# A click only once the program has seen the pointer where it is to click. The window's place
# on weston's output is worked out anew before each try, from where the pointer is on the
# output and where the program says it is on the window: the shell may still move a window
# just shown, and on a busy machine the program may hear of a move late.
pointer_at() { # x y on the window, give or take a pixel
  local at ax ay
  at=$(state | awk -v s="$main" '$1 == "pointer" && $2 == s { print $3, $4 }')
  [ -n "$at" ] || return 1
  read -r ax ay <<<"$at"
  [ $((ax - $1)) -ge -1 ] && [ $((ax - $1)) -le 1 ] && [ $((ay - $2)) -ge -1 ] && [ $((ay - $2)) -le 1 ]
}
window_origin() { # sets left and top: the window's corner on weston's output
  local on x y
  on=$(state | awk -v s="$main" '$1 == "pointer" && $2 == s { print $3, $4 }')
  [ -n "$on" ] || return 1
  eval "$(xdotool getmouselocation --shell)" # X and Y on the screen; weston's output is at 0,0
  read -r x y <<<"$on"
  left=$((X - weston_x - x))
  top=$((Y - weston_y - y))
}
read -r weston_x weston_y < <(xwininfo -id "$weston" \
  | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
# click_at X Y: a click at X Y on the window. With click_until set to a command, no click is
# made once it holds (the menu a slow program opened late), and click_at returns 1.
click_at() {
  local tries
  for ((tries = 0; tries < 10; tries++)); do
    if [ -n "${click_until:-}" ] && $click_until; then
      return 1
    fi
    if ! window_origin; then
      # The pointer has left the window (a popup that came and went, a window that moved):
      # back to the middle of weston's output, where the window is, to find it again.
      xdotool mousemove --window "$weston" $((output_w / 2)) $((output_h / 2))
      wait_for 3 pointer_on_main || true
      continue
    fi
    xdotool mousemove --window "$weston" $((left + $1)) $((top + $2))
    if wait_for 3 pointer_at "$1" "$2"; then
      xdotool click 1
      return 0
    fi
  done
  fail "the pointer did not reach $1,$2 on the window"
}
# The main window's size, which is fixed, from the first window's geometry: sets width and
# height, and geometry_x and geometry_y (where the window is on its surface).
window_size() {
  local told
  told=$(sed -n 's/.*xdg_surface@[0-9]*\.set_window_geometry(\([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)).*/\1 \2 \3 \4/p' "$log" | head -1)
  read -r geometry_x geometry_y width height <<<"$told"
  [ -n "$height" ] || fail "the window told no size"
}
window_size

# File > Open Template, with the mouse on the menu bar and the keyboard in the menu.
# On a busy machine the first click can come before the menu bar takes clicks: as a person
# would, click again, but only while no menu is open, which a second click would close.
open_file_menu() {
  local tries
  for ((tries = 0; tries < 5; tries++)); do
    popup_open && return 0
    click_until=popup_open click_at 15 10 || return 0
    wait_for 5 popup_open && return 0
  done
  wait_for "$hang" popup_open
}
# The template's path typed into the open file dialog as a user types (its completion list
# opens on the way), then Enter: the dialog closes and nothing of it stays.
type_template_path() {
  xdotool type --delay 30 "$template"
  wait_for 5 popup_open || true
  xdotool key Return
  wait_for "$hang" gone "Choose a template" || fail "the file dialog did not close on Enter"
  wait_for "$hang" only_main_window || fail "something of the file dialog stayed on screen"
}
open_file_menu || fail "the File menu did not open"
xdotool key Down Return
wait_for "$hang" shown "Choose a template" || fail "the file dialog did not open"
wait_for "$hang" focused "Choose a template" || fail "the file dialog did not take the keyboard"
type_template_path

# Generate: the button spans the bottom of the window.
press_generate() { click_at $((width / 2)) $((height - 10)); }
generate_by_mouse_and_keys
wait_for "$hang" only_main_window || fail "a window stayed open after the last message"

# Ctrl+Q: the program ends by itself, with status 0.
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
xdotool key ctrl+q
expect_clean_end "$program_pid" "$log"

# Again, with the toolkit's title bar: a template opened through the file dialog (Ctrl+O, its
# path typed), then the window closed by the title bar's close button.
log=$work/wayland-closed.log
decorated=1 start_program
wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear again"
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard again"
main=$(surface_of "KVX Vellomar")
xdotool key ctrl+o
wait_for "$hang" focused "Choose a template" || fail "Ctrl+O did not open the file dialog"
type_template_path
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
window_size
xdotool mousemove --window "$weston" $((output_w / 2)) $((output_h / 2))
wait_for "$hang" pointer_on_main || fail "the pointer in the middle of weston is not on the window"
# The close button: the last one at the right of the title bar, in its middle.
click_at $((geometry_x + width - 12)) $((geometry_y + 15))
expect_clean_end "$program_pid" "$log"
echo "Wayland desktop test passed"
