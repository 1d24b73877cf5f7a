#!/usr/bin/env bash
# scripts/setup.sh for a user who is not root and whose sudo does not help, and `run` where
# there is no display. A copy of the script runs in a folder of its own with stand-ins for id,
# dpkg-query, sudo, cmake and the built program, so nothing is installed, built or started.
#   tests/setup/lacking-root.sh CASE
# CASE: sudo-refuses (asks on a terminal, then is not in the sudoers file), sudo-needs-terminal
# (none to be had), sudo-asks (a terminal, and the password is right), run-without-display,
# run-with-display.
set -uo pipefail
case=${1:?usage: lacking-root.sh CASE}
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/checks.sh"
lacks() { ! grep -qF -- "$1" "$2"; }

repo=$work/repo
mkdir -p "$repo/scripts" "$repo/build/src"
cp "$source_dir/scripts/setup.sh" "$repo/scripts/"
log=$work/log
touch "$log"
printf '#!/bin/sh\necho "the program was started" >>"%s"\n' "$log" >"$repo/build/src/kvx-vellomar"

bin=$work/bin
mkdir -p "$bin"
for tool in bash dirname nproc grep cat env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || echo "uid=1000(plain)"\n' >"$bin/id"
# Everything is installed, except the default font in the sudo cases.
missing=
case $case in sudo-*) missing=fonts-dejavu-core ;; esac
printf '#!/bin/sh\nfor last; do :; done\n[ "$last" = "%s" ] || printf "install ok installed"\n' \
  "$missing" >"$bin/dpkg-query"
# The build: in the sudo cases the script must stop before it, or fail there (status 3).
cmake_status=0
case $case in sudo-*) cmake_status=3 ;; esac
printf '#!/bin/sh\necho "cmake $*" >>"%s"\nexit %s\n' "$log" "$cmake_status" >"$bin/cmake"

# sudo as on Debian: asked first without a terminal (-n), it wants a password; it reads one
# only from a terminal. sudo-refuses then finds the user not in the sudoers file.
cat >"$bin/sudo" <<EOF
#!/bin/sh
if [ "\$1" = -n ]; then echo "sudo: a password is required" >&2; exit 1; fi
if ! (exec </dev/tty) 2>/dev/null; then
  echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2
  exit 1
fi
echo "[sudo] password for plain: "
if [ "$case" = sudo-refuses ]; then
  echo "plain is not in the sudoers file.  This incident will be reported." >&2
  exit 1
fi
echo "sudo \$*" >>"$log"
EOF
chmod +x "$bin"/id "$bin"/dpkg-query "$bin"/cmake "$bin"/sudo "$repo/build/src/kvx-vellomar"

out=$work/out
run_setup() { # on a terminal of its own (script) or in a session without one (setsid)
  local where=$1
  shift
  if [ "$where" = terminal ]; then
    SHELL=/bin/sh script -qec "$(printf '%q ' env "$@" PATH="$bin" bash "$repo/scripts/setup.sh" run)" \
      /dev/null </dev/null >"$out" 2>&1
  else
    setsid -w env "$@" PATH="$bin" bash "$repo/scripts/setup.sh" run </dev/null >"$out" 2>&1
  fi
}
su_line="su -c 'apt-get update && apt-get install -y fonts-dejavu-core'"

case $case in
  sudo-refuses | sudo-needs-terminal)
    where=terminal
    [ "$case" = sudo-needs-terminal ] && where=none
    run_setup "$where" -u DISPLAY
    status=$?
    check "exits 1 (was $status)" [ "$status" -eq 1 ]
    if [ "$case" = sudo-refuses ]; then
      check "lets sudo ask on the terminal, and shows its answer" \
        grep -qF "plain is not in the sudoers file" "$out"
    else
      check "says why sudo cannot be used" \
        grep -qF "sudo needs a password, and there is no terminal to ask for it on." "$out"
    fi
    check "names the missing package" grep -qF "missing: fonts-dejavu-core" "$out"
    check "gives the command to run as root" grep -qF "$su_line" "$out"
    check "installs nothing" lacks "apt-get" "$log"
    check "builds nothing" lacks "cmake" "$log"
    ;;
  sudo-asks)
    run_setup terminal -u DISPLAY
    status=$?
    check "goes on to the build (cmake's status 3, was $status)" [ "$status" -eq 3 ]
    check "updates the package lists through sudo" grep -qx "sudo apt-get update" "$log"
    check "installs the missing package through sudo" \
      grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y fonts-dejavu-core" "$log"
    check "gives no command to run as root" lacks "su -c" "$out"
    ;;
  run-without-display)
    run_setup none -u DISPLAY -u WAYLAND_DISPLAY
    status=$?
    check "exits 1 (was $status)" [ "$status" -eq 1 ]
    check "builds the program" grep -qx "cmake --build --preset program -j[0-9]*" "$log"
    check "says that it needs a graphical desktop" grep -qF "it needs a graphical desktop" "$out"
    check "says how to start it later" grep -qxF "  $repo/build/src/kvx-vellomar" "$out"
    check "does not start it" lacks "the program was started" "$log"
    ;;
  run-with-display)
    for display in DISPLAY=:7 WAYLAND_DISPLAY=wayland-7; do
      : >"$log"
      run_setup none -u DISPLAY -u WAYLAND_DISPLAY "$display"
      status=$?
      check "with $display, exits with the program (was $status)" [ "$status" -eq 0 ]
      check "with $display, starts the program it built" \
        grep -qx "the program was started" "$log"
    done
    ;;
  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || cat "$out"
checks_summary
