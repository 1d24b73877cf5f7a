#!/usr/bin/env bash
# Sets up a Debian 12 machine for KVX Vellomar, builds it, then starts it or tests it.
#   scripts/setup.sh run    install what is missing, build, start the program
#   scripts/setup.sh test   install what is missing, build, run every check
#   scripts/setup.sh install      install what is missing, build in Release and install the
#                                 program for the user who runs it (no root needed)
#   scripts/setup.sh uninstall    remove what install put there; galleries stay
set -euo pipefail

mode=${1:-run}
case "$mode" in
  run | test | install | uninstall) ;;
  *) echo "usage: $0 run|test|install|uninstall" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
jobs=$(nproc)

# A user's own installation: the program in a folder of its own under the data home, where
# its galleries are written too; the launcher in ~/.local/bin.
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
program_dir=$data_home/kvx-vellomar
bin_dir=$HOME/.local/bin
manifest=$program_dir/install-manifest.txt

if [ "$mode" = uninstall ]; then
  if [ ! -f "$manifest" ]; then
    echo "$0: KVX Vellomar is not installed for you here (no $manifest)" >&2
    exit 1
  fi
  # Only the files the manifest lists, and only inside the folders install writes to: not by
  # climbing out with .., nor through a link that leads elsewhere.
  real_data_home=$(realpath -m -- "$data_home")
  real_bin_dir=$(realpath -m -- "$bin_dir")
  folders=()
  while IFS= read -r file || [ -n "$file" ]; do # cmake writes no line break after the last
    [ -n "$file" ] || continue
    case "$file/" in
      */../* | */./*) place= ;;
      "$data_home"/* | "$bin_dir"/*) place=$(realpath -m -- "$(dirname -- "$file")")/ ;;
      *) place= ;;
    esac
    case "$place" in
      "$real_data_home"/* | "$real_bin_dir"/*) ;;
      *) echo "$0: left alone, not a place install writes to: $file" >&2; continue ;;
    esac
    if [ -f "$file" ] || [ -L "$file" ]; then
      rm -f -- "$file"
      echo "Removed $file"
    fi
    folders+=("$(dirname -- "$file")")
  done <"$manifest"
  rm -f -- "$manifest"
  folders+=("$program_dir")
  # A folder goes only when empty: galleries keep the program's folder.
  for folder in "${folders[@]}"; do
    while [ "$folder" != "$data_home" ] && [ "$folder" != "$HOME/.local" ] \
      && [ "$folder" != "$HOME" ] && rmdir -- "$folder" 2>/dev/null; do
      folder=$(dirname -- "$folder")
    done
  done
  if [ -d "$program_dir" ]; then
    echo "Kept $program_dir: it holds your galleries."
  fi
  # The previews: the program's cache folder, that one alone, and never through a link.
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/kvx-vellomar
  if [ -L "$cache" ] || { [ -e "$cache" ] && { [ ! -d "$cache" ] || [ ! -O "$cache" ]; }; }; then
    echo "$0: left alone, not the program's cache folder: $cache" >&2
  elif [ -d "$cache" ]; then
    rm -rf --one-file-system -- "$cache"
    echo "Removed $cache (the previews)"
  fi
  exit 0
fi

# libxkbcommon-dev: Qt's CMake files look for XKB and report "Could NOT find" without it.
# qt6-svg-dev: the scalable icon is drawn by the program's own artwork code through Qt SVG.
# qt6-wayland: the program runs on a Wayland desktop as a Wayland client, not through XWayland.
# libxcb1-dev: the program asks the X server whether it answers, as Qt's X11 plugin does.
# xdg-utils: Open Folder and Preview in Browser hand the folder or the page to xdg-open.
packages=(cmake g++ make qt6-base-dev qt6-svg-dev libxkbcommon-dev fonts-dejavu-core qt6-wayland
  libxcb1-dev xdg-utils)
if [ "$mode" = test ]; then
  # benchmarks are built with the tests; clang for the fuzzers and static analysis;
  # clang-format for the formatting check;
  # mount (util-linux) for the full-disk and read-only tests; an X server, a window manager
  # and xdotool for the real-desktop tests; the validators of the desktop entry and the
  # AppStream metadata for the installation test; strace for the test of the order of the syncs;
  # librsvg's rsvg-convert for the icon test; weston for the real-desktop stage on Wayland;
  # chromium to look at the preview
  packages+=(libbenchmark-dev clang libclang-rt-14-dev clang-tidy clang-format util-linux
    xvfb openbox xdotool x11-utils desktop-file-utils appstream strace librsvg2-bin weston
    chromium)
  # locales: the German locale for the suite's run in another language than English
  packages+=(locales)
  # dbus-x11, as on most desktops: a client then starts a session bus for itself where it is
  # not told of one, and the tests must leave none behind
  packages+=(dbus-x11)
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
# Without root: the missing packages and the command that installs them as root, then stop.
lack_root() {
  [ $# -eq 0 ] || echo "$0: $*" >&2
  echo "$0: these packages are missing: ${missing[*]}" >&2
  echo "Install them as root, then run this script again:" >&2
  echo "  su -c 'apt-get update && apt-get install -y ${missing[*]}'" >&2
  exit 1
}
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # The usual case when a root password was set at installation: no sudo.
    command -v sudo >/dev/null || lack_root
    # First without asking: no password needed, or one given a moment ago.
    if ! sudo -n true 2>/dev/null; then
      # sudo reads a password from the terminal alone; where there is one, it may ask.
      if (exec </dev/tty) 2>/dev/null; then
        sudo -v || lack_root "sudo did not give you root's rights."
      else
        lack_root "sudo needs a password, and there is no terminal to ask for it on."
      fi
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# The configurations are CMakePresets.json's: program, install, normal, release, sanitize and
# fuzz, each in a folder of its own: build, build-install, build-normal, build-release,
# build-sanitize and build-fuzz. Warnings are errors in all but program and install.
if [ "$mode" = run ]; then
  cmake --preset program
  cmake --build --preset program -j"$jobs"
  # Without a display Qt can only abort.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$0: KVX Vellomar is built, but it needs a graphical desktop, and there is none here" >&2
    echo "(neither DISPLAY nor WAYLAND_DISPLAY is set). Start it later on your desktop with" >&2
    echo "  $PWD/build/src/kvx-vellomar" >&2
    exit 1
  fi
  exec build/src/kvx-vellomar
fi

if [ "$mode" = install ]; then
  # The menu starts the program by its full path: ~/.local/bin is not always on its PATH.
  # Quoted as a desktop entry's Exec line asks, then its backslashes escaped once more.
  exec_line=$program_dir/kvx-vellomar
  for special in '\' '"' '`' '$'; do exec_line=${exec_line//"$special"/\\$special}; done
  exec_line=\"${exec_line//\\/\\\\}\"
  exec_line=${exec_line//%/%%}
  cmake --preset install -DCMAKE_INSTALL_PREFIX="$HOME/.local" \
    -DCMAKE_INSTALL_BINDIR="$bin_dir" -DCMAKE_INSTALL_DATAROOTDIR="$data_home" \
    -DVELLOMAR_PROGRAM_DIR="$program_dir" -DVELLOMAR_DESKTOP_EXEC="$exec_line"
  cmake --build --preset install -j"$jobs"
  cmake --install build-install
  # Kept beside the program, so that uninstall works without this build folder.
  cp build-install/install_manifest.txt "$manifest"
  echo
  echo "KVX Vellomar is installed for you: in the menu, or start it with"
  echo "  $bin_dir/kvx-vellomar"
  echo "Galleries are written into $program_dir."
  exit 0
fi

export QT_QPA_PLATFORM=offscreen
# The real-desktop stage (ctest label "desktop") must run here, not be skipped.
export VELLOMAR_REQUIRE_DESKTOP=1
# The cases that need mount (ctest label "root") show as skipped for a user who is not root;
# as root, and so in CI, they must run.
if [ "$(id -u)" -eq 0 ]; then
  export VELLOMAR_REQUIRE_MOUNTS=${VELLOMAR_REQUIRE_MOUNTS:-1}
fi

# A workflow takes its parallel jobs from these.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

# What /tmp and HOME hold now, for the last stage. The stages' temporary files go to a folder
# of their own (which the temporary users pass through to their homes), and a process that Qt
# starts without XDG_RUNTIME_DIR would make one in /tmp, as a login would not.
test_files=$(mktemp -d)
trap 'rm -rf "$test_files"' EXIT
chmod 711 "$test_files"
mkdir -m 711 "$test_files/tmp"
bash scripts/leftovers.sh snapshot "$test_files/before" "$test_files/tmp"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$test_files/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
export TMPDIR=$test_files/tmp
# A workflow with tests, and then the entries it skipped, each with its reason.
test_workflow() {
  mkdir -p "$2"
  cmake --workflow --preset "$1" 2>&1 | tee "$2/test-command.log"
  bash scripts/skipped-tests.sh "$2/test-command.log" "$2"
}

echo "== normal build: every test"
test_workflow test build-normal

# The C library words its errors in the user's language, and Qt takes the user's locale at
# start: the suite once more in German, one line unless something fails.
test_locale=de_DE.UTF-8
has_test_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }
echo "== normal build under the locale $test_locale: every test"
if ! has_test_locale && [ "$(id -u)" -eq 0 ]; then
  localedef -i de_DE -f UTF-8 "$test_locale"
fi
if has_test_locale; then
  locale_log=$(mktemp)
  if (cd build-normal && env -u LANGUAGE LANG="$test_locale" LC_ALL="$test_locale" \
    ctest --output-on-failure) >"$locale_log" 2>&1; then
    grep -E '^[0-9]+% tests passed' "$locale_log"
    rm -f "$locale_log"
  else
    grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed)' "$locale_log"
    rm -f "$locale_log"
    exit 1
  fi
else
  echo "skipped: the locale $test_locale is not on this machine, and only root may make it" \
    "(as root: localedef -i de_DE -f UTF-8 $test_locale)"
fi

# As root, once more as an ordinary user: a test that passes only with root's rights fails
# there, and the root-only cases must show as skipped.
if [ "$(id -u)" -eq 0 ]; then
  echo "== normal build as an ordinary user: every test, the root-only cases skipped"
  bash scripts/test-as-user.sh
fi

echo "== Release build with GCC: everything, warnings as errors (its tests are not run)"
cmake --workflow --preset release

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build: every test"
test_workflow sanitize build-sanitize

echo "== fuzzers: build with libFuzzer and a short run from the seed corpus"
cmake --workflow --preset fuzz
for target in replace pages onepass; do
  scratch=$(mktemp -d)
  build-fuzz/tests/fuzz/fuzz_$target -max_total_time=20 -max_len=4096 \
    -artifact_prefix="$scratch/" "$scratch" "tests/fuzz/corpus/$target"
  rm -rf "$scratch"
done

echo "== static analysis"
scripts/tidy.sh build-normal

echo "== formatting"
scripts/format-check.sh

echo "== nothing left behind: what is new in /tmp and in $HOME"
bash scripts/leftovers.sh check "$test_files/before" "$test_files/tmp"
