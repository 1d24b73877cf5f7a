#!/usr/bin/env bash
# The sanitizer build's real window on a real X server with a window manager (Xvfb and
# openbox), driven by random real input events (xdotool) for a bounded time: clicks anywhere
# in the window and in every box, keys and shortcuts, the menu, the file dialog in a scratch
# folder of templates and pictures, every box answered at random; then every box closed and
# Ctrl+Q. The stage fails, with its seed and its last 50 events, on a crash (the program gone,
# or a status other than 0 after the last Ctrl+Q), a sanitizer report, a hang (the window does
# not answer a _NET_WM_PING within 5 s: the answer comes from the program's event loop, so it
# tells a stuck main thread, which neither the X server nor the window manager would) or a
# file changed outside the program's folders and the scratch folder (strace -f, as the
# journey test checks; LeakSanitizer cannot stop a traced process's threads, so leaks are
# not looked for here).
#   tests/desktop/journey-random.sh PROGRAM WM_PING
# VELLOMAR_MONKEY_SECONDS sets the time (60 s); VELLOMAR_MONKEY_SEED replays a run's seed.
# Exits 77 (skipped) when Xvfb, openbox, xdotool or strace is missing, or strace may not
# trace here, unless VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead.
set -euo pipefail

program=${1:?usage: journey-random.sh PROGRAM WM_PING}
wm_ping=${2:?usage: journey-random.sh PROGRAM WM_PING}
desktop_test="random input test"
here=$(dirname "$0")
source "$here/../support/desktop.sh"
source "$here/journey-writes.sh"

seconds=${VELLOMAR_MONKEY_SECONDS:-60}
seed=${VELLOMAR_MONKEY_SEED:-$(((RANDOM << 15) | RANDOM))}
echo "$desktop_test: seed $seed for ${seconds} s (VELLOMAR_MONKEY_SEED=$seed replays it)"
RANDOM=$seed
# Every choice below takes $RANDOM in this shell alone, never in a subshell, so that one seed
# gives one sequence of choices.
pick() { picked=$((RANDOM % ($1 > 0 ? $1 : 1))); }

events=()
note() {
  events+=("$*")
  ((${#events[@]} <= 50)) || events=("${events[@]:1}")
}
tell_failure() {
  echo "seed $seed (VELLOMAR_MONKEY_SEED=$seed VELLOMAR_MONKEY_SECONDS=$seconds replays it); the last events:"
  printf '  %s\n' "${events[@]}"
  echo "the program said (run $runs):"
  tail -n 60 "$work/program$runs.log" 2>/dev/null || true
}

start_journey_session
scratch=$work/scratch
mkdir -p "$scratch/templates"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
EOF
chmod +x "$work/bin/xdg-open"

# Templates of every kind the dialog may be pointed at, and folders of pictures.
printf '<h1>##HEADER##</h1>##PAGES##\r\n<a href="##PREV##">&lt;</a> <a href="##NEXT##">&gt;</a>\r\n##TABLE##\r\n' \
  >"$scratch/templates/full.html"
printf '##TABLE##' >"$scratch/templates/table.htm"
: >"$scratch/templates/empty.html"
head -c 3000 /dev/urandom >"$scratch/templates/noise.html"
for n in $(seq 1 2000); do printf '<p>##TABLE## %s ##PAGES##</p>\r\n' "$n"; done >"$scratch/templates/long.html"
printf 'not a template\n' >"$scratch/templates/notes.txt"
gif=R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==
mkdir -p "$scratch/pics/many" "$scratch/pics/none" "$scratch/pics/odd names"
for n in $(seq 1 40); do base64 -d >"$scratch/pics/many/p$n.gif" <<<"$gif"; done
for name in "a b.gif" "100%.gif" "x#y.GIF" "&amp;.gif" "q?.gif"; do
  base64 -d >"$scratch/pics/odd names/$name" <<<"$gif"
done
printf '[Dir]\r\nPath=%s/\r\n' "$scratch/pics/many" >"$config/kvx-vellomar/Gallery.ini"
typed_paths=("$scratch/templates/full.html" "$scratch/templates/table.htm"
  "$scratch/templates/empty.html" "$scratch/templates/noise.html" "$scratch/templates/long.html"
  "$scratch/templates/notes.txt" "$scratch/templates/" "$scratch/pics/many" "$scratch/nothing.html")
texts=(0 1 7 42 999 12345678901234567890 Gallery2 "My Gallery" /x/ ../ %20 "a&b" ü
  aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa " " "-" ".")
# No Ctrl+Q or Alt+F4: the run ends by its own Ctrl+Q. In the file dialog no Delete (it
# deletes files), no Backspace (the parent folder) and no Tab (its tool buttons).
keys=(Return KP_Enter Escape Tab shift+Tab space Up Down Left Right Home End Prior Next
  BackSpace Delete a z 0 5 9 y n o p ctrl+a ctrl+c ctrl+v ctrl+x ctrl+z alt+f ctrl+o F1 Menu)
dialog_keys=(Return Escape Up Down Home End Prior Next space f t e n l)

runs=0
start_program() {
  runs=$((runs + 1))
  {
    cd "$app"
    status=0
    HOME=$home XDG_CONFIG_HOME=$config XDG_CACHE_HOME=$cache XDG_RUNTIME_DIR=$work/runtime \
      PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 \
      "${traced[@]}" "$app/kvx-vellomar" || status=$?
    echo "$status" >"$work/status$runs"
  } 2>&1 | cat >"$work/program$runs.log" &
  session=$!
  pids+=("$session")
  find_program() { program_pid=$(pgrep -f "^$app/kvx-vellomar\$" || true); [ -n "$program_pid" ]; }
  wait_for "$hang" find_program || fail "the program did not start"
  pids+=("$program_pid")
  watched_pid=$program_pid
  wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear"
  main=$(window_named "KVX Vellomar")
  note "run $runs started"
}
# The run's end: its status, what it said, and what it changed.
end_of_run() {
  watched_pid=
  wait "$session" || true
  run_status=$(cat "$work/status$runs")
  if grep -Eq 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer' "$work/program$runs.log"; then
    fail "a sanitizer report"
  fi
  check_writes "$work/bin/xdg-open" "dir:$app" "dir:$config/kvx-vellomar" "dir:$cache/kvx-vellomar" \
    "file:$config/QtProject.conf" "dir:$scratch" >"$work/writes$runs" \
    || fail "a file was changed outside the program's folders: $(cat "$work/writes$runs")"
  mv "$work/trace.log" "$work/trace$runs.log"
}
program_ended() {
  kill -0 "$program_pid" 2>/dev/null && return 1
  end_of_run
  [ "$run_status" -eq 0 ] || fail "the program ended with status $run_status"
  note "the program ended with status 0"
}

# The window of the program that has the keyboard, else the main window; its geometry.
target() {
  local active
  active=$(xdotool getactivewindow 2>/dev/null || true)
  if [ -z "$active" ] || [ "$(xdotool getwindowpid "$active" 2>/dev/null)" != "$program_pid" ]; then
    active=$main
  fi
  window=$active
  name=$(xdotool getwindowname "$window" 2>/dev/null || true)
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null || echo WIDTH=1 HEIGHT=1)"
}
answers() { # the program's event loop answered: every event before has been taken
  local result=0
  "$wm_ping" "$main" 5000 || result=$?
  [ "$result" -eq 0 ] && return 0
  # Gone, with status 0 (it may be quit by what the events did): the next run starts.
  program_ended && return 1
  [ "$result" -eq 1 ] && fail "the window did not answer within 5 s"
  fail "the main window is gone and the program still runs"
}

# An event to a window that closes meanwhile (a box answered by the event before) fails in
# xdotool; that is no fault of the program's, and the next event goes to the next window.
send() { xdotool "$@" >/dev/null 2>&1 || note "  (its window closed first)"; }
# A click at X,Y in what WHO names, one time in ODDS a double click.
click_at() { # WHO X Y ODDS
  pick "$4"
  if ((picked == 0)); then
    note "$1: double click at $2,$3"
    send mousemove --window "$window" "$2" "$3" click --repeat 2 --delay 80 1
  else
    note "$1: click at $2,$3"
    send mousemove --window "$window" "$2" "$3" click 1
  fi
}
event() {
  target
  local x y text
  if [ "$name" = "Choose a template" ]; then
    pick 10
    if ((picked < 4)); then
      pick ${#typed_paths[@]}
      text=${typed_paths[picked]}
      note "dialog: typed $text over the name field's text, Return"
      send key ctrl+a
      send type --delay 5 "$text"
      send key Return
    elif ((picked < 6)); then
      pick ${#dialog_keys[@]}
      note "dialog: key ${dialog_keys[picked]}"
      send key "${dialog_keys[picked]}"
    else
      # Clicks below its tool bar and right of its side bar, which lead out of the scratch
      # folder.
      pick $((WIDTH * 3 / 4)); x=$((WIDTH / 4 + picked))
      pick $((HEIGHT * 4 / 5)); y=$((HEIGHT / 5 + picked))
      click_at dialog "$x" "$y" 4
    fi
    return
  fi
  pick 100
  if ((picked < 35)); then
    pick "$WIDTH"; x=$picked
    pick "$HEIGHT"; y=$picked
    click_at "$name" "$x" "$y" 5
  elif ((picked < 60)); then
    pick ${#keys[@]}
    note "$name: key ${keys[picked]}"
    send key "${keys[picked]}"
  elif ((picked < 75)); then
    pick ${#texts[@]}
    note "$name: typed '${texts[picked]}'"
    send type --delay 5 "${texts[picked]}"
  elif ((picked < 85)); then
    note "menu: File by the mouse"
    send mousemove --window "$main" 15 10 click 1
  elif ((picked < 92)); then
    note "Ctrl+O"
    send key ctrl+o
  else
    eval "$(xdotool getwindowgeometry --shell "$main" 2>/dev/null || echo WIDTH=1 HEIGHT=1)"
    note "Generate by the mouse"
    send mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 10)) click 1
  fi
}

start_program
count=0
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
  event
  count=$((count + 1))
  answers || start_program
done
note "closing every box"
only_main() { [ "$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l)" -eq 1 ]; }
for ((tries = 0; tries < 30; tries++)); do
  answers || start_program
  target
  if [ "$window" = "$main" ] && only_main; then break; fi
  send key Escape
done
only_main || fail "a box or dialog did not close on Escape"
note "Ctrl+Q"
watched_pid=
xdotool key ctrl+q
wait_for "$hang" test -s "$work/status$runs" || fail "the program did not end on Ctrl+Q"
end_of_run
[ "$run_status" -eq 0 ] || fail "the program ended with status $run_status after Ctrl+Q"
echo "$count random events in $runs runs; pages opened: $(wc -l 2>/dev/null <"$work/opened" || echo 0)"
echo "$desktop_test passed (seed $seed)"
