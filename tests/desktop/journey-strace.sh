#!/usr/bin/env bash
# A whole session on a real X server with a window manager (Xvfb and openbox), driven by real
# input events (xdotool), under strace -f: start, open a template, change every setting (the
# picture folder, rows, columns, width, height, web path, gallery name), Generate over an
# earlier gallery, Open Folder, Preview in Browser, quit with Ctrl+Q (status 0). Every call
# that created, wrote, renamed, removed or changed the mode, owner or attributes of a file
# must be in the gallery folder, the settings folder or the preview folder, and none may go
# through a link (the test plants none and the program makes none).
#   tests/desktop/journey-strace.sh PROGRAM
# Exits 77 (skipped) when Xvfb, openbox, xdotool or strace is missing, or strace may not
# trace here, unless VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead.
set -euo pipefail

program=${1:?usage: journey-strace.sh PROGRAM}
desktop_test="journey test"
here=$(dirname "$0")
source "$here/../support/desktop.sh"
source "$here/journey-writes.sh"

# The session's own home, settings, cache and program folder.
start_journey_session
settings=$config/kvx-vellomar
gallery=$app/Journey
preview=$cache/kvx-vellomar/preview/Journey

# The desktop's opener, as the program finds it: it keeps every address it is handed.
stand_in=$work/bin/xdg-open
cat >"$stand_in" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
EOF
chmod +x "$stand_in"

# Two picture folders: the settings name the first, the session picks the second (a folder
# inside it), whose eight pictures make four pages at 1 row of 2 columns.
first=$work/pics
second=$first/more
mkdir -p "$second"
for n in 1 2 3; do printf 'GIF89a' >"$first/old$n.gif"; done
for n in 1 2 3 4 5 6 7 8; do printf 'GIF89a' >"$second/new$n.gif"; done
printf '[Dir]\r\nPath=%s/\r\n\r\n[Rows]\r\nRows=1\r\n\r\n[Columns]\r\nColumns=2\r\n\r\n[Graphic]\r\nHeight=40\r\nWidth=32\r\n\r\n[Remote]\r\nPath=/old/\r\n' \
  "$first" >"$settings/Gallery.ini"
template=$work/template.html
printf '<h1>##HEADER##</h1>##PAGES##\r\n##TABLE##\r\n' >"$template"
# An earlier gallery of that name, with more pages than the new one has.
mkdir -p "$gallery"
for n in 1 2 3 4 5 6; do printf 'earlier page %s\r\n' "$n" >"$gallery/page$n.html"; done

tell_failure() {
  echo "windows of the program on screen:"
  visible_windows
  echo "the program said:"
  cat "$work/program.log"
}
visible_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
    echo "$id $(xdotool getwindowname "$id") $(xwininfo -id "$id" | awk '/-geometry/ {print $2}')"
  done
}

# Its output goes through a pipe, so that every write to a file is the program's own; the
# pipe's reader is not strace's child, which strace would wait for. In the sanitizer build,
# LeakSanitizer cannot stop the threads of a traced process: leaks are not looked for here.
cd "$app"
{
  status=0
  HOME=$home XDG_CONFIG_HOME=$config XDG_CACHE_HOME=$cache XDG_RUNTIME_DIR=$work/runtime PATH="$work/bin:$PATH" \
    QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 "${traced[@]}" "$app/kvx-vellomar" || status=$?
  echo "$status" >"$work/status"
} 2>&1 | cat >"$work/program.log" &
session=$!
pids+=("$session")
program_pid=
find_program() { program_pid=$(pgrep -f "^$app/kvx-vellomar\$" || true); [ -n "$program_pid" ]; }
wait_for "$hang" find_program || fail "the program did not start"
pids+=("$program_pid")
opened_count() { [ "$(wc -l 2>/dev/null <"$work/opened" || echo 0)" -ge "$1" ]; }

wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear"
main=$(window_named "KVX Vellomar")
wait_for 10 focused "KVX Vellomar" || xdotool windowactivate "$main"

# Open a template.
open_template_with_keys "$template"

# Where a control of the layout is on screen: the tab control's top is the menu bar's bottom;
# twips / 15 are pixels.
eval "$(xdotool getwindowgeometry --shell "$main")"
top=$((HEIGHT - 283))
click_at() { # x, y in the window, of the tab control's area
  xdotool mousemove --window "$main" "$1" $((top + $2)) click 1
}
retype() { # clicks a text field and types its new text over the old one
  click_at "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
}
saved() { grep -q "$1" "$settings/Gallery.ini"; }

# The picture folder, on the Graphics page: the last entry of the folder list is the
# first folder's only sub-folder; Enter opens it.
click_at 30 10
click_at 118 100
xdotool key End Return
wait_for "$hang" saved "Path=$second/" || fail "the picture folder was not saved"
# Rows and columns, on the Settings page: each list one entry up, by its popup.
click_at 196 10
click_at 145 47
xdotool key Up Return
wait_for "$hang" saved "Rows=0" || fail "the rows were not saved"
click_at 145 72
xdotool key Up Return
wait_for "$hang" saved "Columns=1" || fail "the columns were not saved"
retype 145 105 24
wait_for "$hang" saved "Width=24" || fail "the width was not saved"
retype 145 130 28
wait_for "$hang" saved "Height=28" || fail "the height was not saved"
retype 264 242 /journey/pics/
wait_for "$hang" saved "Path=/journey/pics/" || fail "the web path was not saved"
retype 154 160 Journey

# Generate over the earlier gallery; then Open Folder in the closing message.
click_at 197 273
answer "Gallery exists" Return
answer "Gallery Created" o
wait_for "$hang" opened_count 1 || fail "Open Folder handed nothing to the desktop"
[ "$(sed -n 1p "$work/opened")" = "file://$gallery/" ] || fail "Open Folder handed over $(sed -n 1p "$work/opened")"
# Preview in Browser, from the menu.
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
xdotool key alt+f
sleep 0.5
xdotool key p
wait_for "$hang" opened_count 2 || fail "Alt+F, P handed nothing to the desktop"
[ "$(sed -n 2p "$work/opened")" = "file://$preview/page1.html" ] \
  || fail "the preview handed over $(sed -n 2p "$work/opened")"

wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
xdotool key ctrl+q
wait "$session"
status=$(cat "$work/status")
[ "$status" -eq 0 ] || fail "the program ended with status $status after Ctrl+Q"
! grep -Eq 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "$work/program.log" || fail "a sanitizer report"

# What the session made: four pages of the new pictures, at the new settings.
for n in 1 2 3 4; do
  grep -q 'src="/journey/pics/new' "$gallery/page$n.html" || fail "page $n is not the new gallery's"
  [ -f "$preview/page$n.html" ] || fail "the preview has no page $n"
done
grep -q 'width="24" height="28"' "$gallery/page1.html" || fail "page 1 lacks the new size"
[ "$(grep -c "<img" "$gallery/page1.html")" -eq 2 ] || fail "page 1 does not hold 1 row of 2 pictures"

# Qt's own file, the only one allowed beside the program's three folders, in the session's
# home: QtProject.conf, where Qt's file dialog keeps its last folder and view (written with
# the lock QSettings takes beside it, through an unnamed temporary file in its folder).
check_writes "$stand_in" "dir:$gallery" "dir:$settings" "dir:$preview" "file:$config/QtProject.conf" \
  || fail "a file was changed where it may not be"
links=$(find "$work" -type l)
[ -z "$links" ] || fail "links appeared: $links"
echo "journey test passed"
