#!/usr/bin/env bash
# What the test command left behind, for its last stage.
#   scripts/leftovers.sh snapshot FILE TMP_DIR   before the stages: what /tmp and HOME hold
#   scripts/leftovers.sh check FILE TMP_DIR      after them: lists what is new in /tmp and in
#                                                HOME, and fails when any of it is the tests'
# TMP_DIR is the folder the test command gave the stages as TMPDIR: it must end empty. In /tmp
# the tests' are an X socket or lock whose server is gone, a runtime folder (runtime-USER, made
# for a process without XDG_RUNTIME_DIR), anything of a user that no longer exists (a removed
# temporary user) and anything named after the program. In HOME everything new is the tests'
# (the checkout, where the build folders are, left out). HOME is looked at two levels deep, and
# a third for folders (~/.config/chromium/Crash Reports).
set -euo pipefail
mode=${1:?usage: leftovers.sh snapshot|check FILE TMP_DIR}
file=${2:?usage: leftovers.sh snapshot|check FILE TMP_DIR}
tmp_dir=${3:?usage: leftovers.sh snapshot|check FILE TMP_DIR}
checkout=$(pwd -P)

entries() {
  # The folder that holds TMP_DIR is the test command's own.
  find /tmp -mindepth 1 -maxdepth 2 -path "$(dirname "$tmp_dir")" -prune -o -print 2>/dev/null || true
  if [ "$(cd "$HOME" && pwd -P)" != / ]; then
    find "$HOME" -mindepth 1 -maxdepth 3 \( -path "$checkout" -prune \) -o \
      \( -path "$HOME/*/*/*" -type f \) -o -print 2>/dev/null || true
  fi
}

if [ "$mode" = snapshot ]; then
  entries | LC_ALL=C sort -u >"$file"
  exit 0
fi

# An X server answers on that display: its socket is not a leftover.
x_alive() { command -v xdpyinfo >/dev/null && xdpyinfo -display ":$1" >/dev/null 2>&1; }
theirs=()
new=$(LC_ALL=C comm -13 "$file" <(entries | LC_ALL=C sort -u))
while IFS= read -r path; do
  [ -n "$path" ] || continue
  [ -e "$path" ] || [ -L "$path" ] || continue # came and went during the stages
  owner=$(stat -c %U "$path")
  case "$path" in
    "$HOME"/*) why="in HOME" ;;
    /tmp/.X11-unix/X*) x_alive "${path#/tmp/.X11-unix/X}" && why= || why="an X socket without its server" ;;
    /tmp/.X*-lock)
      number=${path#/tmp/.X}
      x_alive "${number%-lock}" && why= || why="an X lock without its server"
      ;;
    /tmp/runtime-*) why="a runtime folder made for a test" ;;
    *vellomar* | *kvx*) why="named after the program" ;;
    *) why= ;;
  esac
  [ -z "$why" ] && [ "$owner" = UNKNOWN ] && why="of a user that no longer exists"
  if [ -n "$why" ]; then
    theirs+=("$path ($why)")
  else
    echo "   new, not the tests': $path"
  fi
done <<<"$new"
while IFS= read -r path; do
  [ -n "$path" ] && theirs+=("$path (left in the tests' TMPDIR)")
done < <(find "$tmp_dir" -mindepth 1 -maxdepth 1 2>/dev/null)

if [ ${#theirs[@]} -gt 0 ]; then
  echo "$0: the tests left these behind:" >&2
  printf '   %s\n' "${theirs[@]}" >&2
  exit 1
fi
echo "   nothing of the tests is left in /tmp or in $HOME"
