# shellcheck shell=bash disable=SC2154 # desktop_test, program_pid and app are the script's
# Sourced by the real-desktop scripts (tests/desktop): what they share around their own steps.
# Set desktop_test (how their messages name the test) before calling any of these.
#   need_tools PACKAGES TOOL...  exits 77 (skipped) when a tool is missing, unless
#                                VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead
#   make_work_folder             work, and pids: ended last first, then work deleted, at exit
#   fail TEXT                    says why and what tell_failure (when defined) tells, exits 1
#   wait_for SECONDS COMMAND...  polls the command; with watched_pid set, fails when it ends
#   start_x_server, start_openbox
#   window_named, shown, gone, focused TITLE   the program's windows on the X server
#   answer TITLE KEY             the box of that title shown, with the keyboard, then closed
#   expect_clean_end PID LOG     the program (a child of the script) ends by itself with
#                                status 0, and its output LOG holds no sanitizer report
#   no_sanitizer_report LOG      fails when LOG holds an AddressSanitizer, UBSan or
#                                LeakSanitizer report
#   browser_sandbox_usable       whether Chromium's sandbox can start: not as root, and only
#                                where user namespaces can be made (not in a chroot)
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# In the sanitizer build, the leaks of the window system's own libraries (tests/lsan.supp)
# are not reported; they are known by their whole stack, which the fast unwinder cuts short
# in libraries built without frame pointers.
LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"
export LSAN_OPTIONS ASAN_OPTIONS

need_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$desktop_test: $tool is missing (packages $packages)" >&2
      [ "${VELLOMAR_REQUIRE_DESKTOP:-0}" = 1 ] && exit 1
      exit 77
    fi
  done
}

make_work_folder() {
  work=$(mktemp -d)
  pids=()
  trap cleanup EXIT
}
cleanup() {
  local pid i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}

fail() {
  echo "$desktop_test FAILED: $*" >&2
  if declare -F tell_failure >/dev/null; then tell_failure >&2 || true; fi
  exit 1
}

# Polls a command every tenth of a second, for at most the given number of seconds. The waits
# end as soon as what they wait for is there; their bound only tells a hang, and so covers a
# very busy machine.
hang=120
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" && return 0
    if [ -n "${watched_pid:-}" ] && ! kill -0 "$watched_pid" 2>/dev/null; then
      fail "the program ended"
    fi
    sleep 0.1
  done
  return 1
}

# An X server on a high display number nobody uses (never :0).
start_x_server() {
  start_xvfb "$work" -screen 0 1024x768x24 -nolisten tcp -noreset \
    || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  pids+=("$xvfb_pid")
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=("$!")
  wait_for "$hang" wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"
}

# The program's (program_pid's) windows on the X server, by their whole title.
window_named() { xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null | head -1; }
shown() { [ -n "$(window_named "$1")" ]; }
gone() { [ -z "$(window_named "$1")" ]; }
focused() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(window_named "$1")" ]; }

answer() { # waits for the box of that title, presses the key, waits for it to close
  wait_for "$hang" shown "$1" || fail "no \"$1\" box"
  wait_for "$hang" focused "$1" || fail "the \"$1\" box did not take the keyboard"
  xdotool key "$2"
  wait_for "$hang" gone "$1" || fail "the \"$1\" box did not close on $2"
}

# A child that has ended is a zombie until waited for: kill -0 still reaches it.
ended() { [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" = Z ]; }
no_sanitizer_report() {
  if grep -qE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$1"; then
    fail "a sanitizer report: $(grep -E -A30 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$1" | head -60)"
  fi
}
expect_clean_end() {
  local pid=$1 log=$2 status=0
  watched_pid= # its end is awaited now
  wait_for "$hang" ended "$pid" || fail "the program did not end"
  wait "$pid" || status=$?
  no_sanitizer_report "$log"
  [ "$status" -eq 0 ] || fail "the program ended with status $status: $(tail -20 "$log")"
}

browser_sandbox_usable() {
  [ "$(id -u)" -ne 0 ] && unshare --user --pid --net --fork true 2>/dev/null
}

# Opens the template at path $1 as a person does: Ctrl+O, its path typed into the file
# dialog, Enter; the window "KVX Vellomar" then has the keyboard again.
open_template_with_keys() {
  xdotool key ctrl+o
  wait_for "$hang" focused "Choose a template" || fail "Ctrl+O did not open the file dialog"
  xdotool type --delay 30 "$1"
  xdotool key Return
  wait_for "$hang" gone "Choose a template" || fail "the file dialog did not close on Enter"
  wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
}

# Five pictures in $work/pics, the settings that point at them, and a template ($template).
make_gallery_inputs() {
  mkdir -p "$work/home" "$work/config/kvx-vellomar" "$work/pics"
  local n
  for n in 1 2 3 4 5; do printf 'GIF89a' >"$work/pics/a$n.gif"; done
  printf '[Dir]\r\nPath=%s/\r\n\r\n[Graphic]\r\nHeight=40\r\nWidth=32\r\n' "$work/pics" \
    >"$work/config/kvx-vellomar/Gallery.ini"
  template="$work/home/template.html"
  printf '<h1>##HEADER##</h1>##PAGES##\r\n##TABLE##\r\n' >"$template"
}

# Generate with the mouse (press_generate), again over the gallery it made, then with Return
# and with the keypad's Enter on the focused button, which the mouse pressed. The gallery is
# written into $app.
generate_by_mouse_and_keys() {
  local key
  press_generate
  answer "Gallery Created" Return
  [ -f "$app/Gallery1/page1.html" ] || fail "no page was written"
  press_generate
  answer "Gallery exists" Return # Yes is the default button
  answer "Gallery Created" Return
  grep -q 'a5.gif' "$app/Gallery1/page1.html" || fail "page 1 lacks a picture"
  for key in Return KP_Enter; do
    wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
    rm -f "$app/Gallery1/page1.html"
    xdotool key "$key"
    answer "Gallery exists" Return
    answer "Gallery Created" Return
    [ -f "$app/Gallery1/page1.html" ] || fail "$key on Generate wrote no page"
  done
}
