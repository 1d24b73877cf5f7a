#!/usr/bin/env bash
# scripts/setup.sh install and uninstall as an ordinary user sees them, in a home of its own
# whose path holds a space, % and $: every installed file, the desktop entry and AppStream
# validators, the entry's Exec line read as a menu reads it, the installed program started
# through its launcher on the real-desktop stage writing a gallery into its folder, and an
# uninstall that leaves no file of ours, that gallery untouched, and every file the manifest
# names outside the folders install writes to. Then once more with a data home and a cache
# folder of their own set (XDG_DATA_HOME, XDG_CACHE_HOME) and no gallery.
#   tests/install/run.sh SOURCE_DIR VERSION
# As root it makes a temporary user and runs as that user, so that root's rights cannot hide
# a fault; the user and its home are removed afterwards, and the test fails when a process of
# the user outlived it. Exits 77 (skipped) when the real-desktop stage is skipped.
set -euo pipefail

source_dir=$(cd "${1:?usage: run.sh SOURCE_DIR VERSION}" && pwd)
version=${2:?usage: run.sh SOURCE_DIR VERSION}

if [ "${VELLOMAR_INSTALL_STAGE:-}" != inside ]; then
  source "$source_dir/tests/install/temporary-user.sh"
  home=$(mktemp -d "${TMPDIR:-/tmp}/vellomar home 100%\$HOME.XXXXXX")
  cleanup() {
    local status=$?
    remove_temporary_user || status=1
    rm -rf "$home"
    exit "$status"
  }
  trap cleanup EXIT
  # A copy of the sources, without build folders: install builds in its own.
  mkdir "$home/src"
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$home/src" -xf -
  # A login's runtime folder, and no session bus: nothing started here may outlive the test.
  mkdir -m 700 "$home/runtime"
  inside=(env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
    XDG_RUNTIME_DIR="$home/runtime" DBUS_SESSION_BUS_ADDRESS="$(bus_address "$home/runtime")"
    VELLOMAR_INSTALL_STAGE=inside VELLOMAR_REQUIRE_DESKTOP="${VELLOMAR_REQUIRE_DESKTOP:-0}"
    bash "$home/src/tests/install/run.sh" "$home/src" "$version")
  status=0
  if [ "$(id -u)" -eq 0 ]; then
    make_temporary_user "vellomar-t$$" "$home"
    runuser -u "$temporary_user" -- "${inside[@]}" || status=$?
  else
    "${inside[@]}" || status=$?
  fi
  exit "$status"
fi

# As the ordinary user, in its own home.
cd "$source_dir"
fail() {
  echo "install test FAILED: $*" >&2
  exit 1
}

# The program an Exec value starts, unquoted as a menu unquotes it: first the
# escapes of a string value, then one argument in double quotes, in which \" \` \$ and \\
# stand for the character itself, and %% for %. Fails on anything else.
exec_program() {
  local value=$1 text='' program='' i c
  for ((i = 0; i < ${#value}; i++)); do
    c=${value:i:1}
    if [ "$c" = '\' ]; then
      i=$((i + 1))
      case ${value:i:1} in
        s) text+=' ' ;;
        n) text+=$'\n' ;;
        t) text+=$'\t' ;;
        r) text+=$'\r' ;;
        '\') text+='\' ;;
        *) return 1 ;;
      esac
    else
      text+=$c
    fi
  done
  [ "${#text}" -ge 2 ] && [ "${text:0:1}" = '"' ] && [ "${text: -1}" = '"' ] || return 1
  text=${text:1:${#text}-2}
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      '\')
        i=$((i + 1))
        c=${text:i:1}
        [[ "$c" == ['"`$\']* ]] || return 1
        program+=$c
        ;;
      '"' | '`' | '$') return 1 ;;
      %)
        i=$((i + 1))
        [ "${text:i:1}" = % ] || return 1
        program+=%
        ;;
      *) program+=$c ;;
    esac
  done
  printf '%s' "$program"
}
# What install writes with the data home $data: every file, and nothing else, in the manifest.
files_for() {
  data=$1
  program_dir=$data/kvx-vellomar
  launcher=$HOME/.local/bin/kvx-vellomar
  desktop_entry=$data/applications/kvx-vellomar.desktop
  pngs=()
  for size in "${icon_sizes[@]}"; do pngs+=("$data/icons/hicolor/${size}x$size/apps/kvx-vellomar.png"); done
  svg=$data/icons/hicolor/scalable/apps/kvx-vellomar.svg
  metainfo=$data/metainfo/kvx-vellomar.metainfo.xml
  manifest=$program_dir/install-manifest.txt
  starter=$program_dir/templates/starter.html
  ours=("$program_dir/kvx-vellomar" "$starter" "$desktop_entry" "${pngs[@]}" "$svg" "$metainfo" "$launcher")
}
icon_sizes=(48 64 128 256)

install_and_check() {
  echo "== install as $(id -un) into $HOME${XDG_DATA_HOME:+, XDG_DATA_HOME=$XDG_DATA_HOME}"
  bash scripts/setup.sh install >"$HOME/install.log" 2>&1 || {
    cat "$HOME/install.log" >&2
    fail "scripts/setup.sh install failed"
  }
  if grep -i 'could not find' "$HOME/install.log" >&2; then fail "the build looked for something missing"; fi

  [ -f "$manifest" ] || fail "no manifest in $program_dir"
  diff <(printf '%s\n' "${ours[@]}" | sort) <(sort "$manifest") >&2 \
    || fail "the manifest does not list exactly the installed files"
  [ -x "$program_dir/kvx-vellomar" ] && [ -f "$program_dir/kvx-vellomar" ] \
    || fail "the program is not in $program_dir"
  cmp "$starter" templates/starter.html || fail "the starter template is not beside the program"
  [ -L "$launcher" ] && [ "$(readlink -f "$launcher")" = "$program_dir/kvx-vellomar" ] \
    || fail "the launcher is not a link to the program"
  for file in "${ours[@]}"; do
    [ "$(stat -c %U "$file")" = "$(id -un)" ] || fail "$file is not the user's"
  done

  # The icons: a PNG of each size in the folder of that size, and the SVG drawn on 48 units.
  for size in "${icon_sizes[@]}"; do
    png=$data/icons/hicolor/${size}x$size/apps/kvx-vellomar.png
    [ "$(od -An -tx1 -j0 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
    [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] \
      || fail "$png is not $size x $size"
  done
  grep -q '<svg' "$svg" && grep -q 'viewBox="0 0 48 48"' "$svg" || fail "$svg is not the SVG icon"

  # The desktop entry and the AppStream metadata, as the validators and the menu see them.
  desktop-file-validate "$desktop_entry" || fail "desktop-file-validate refused the entry"
  appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli refused the metadata"
  for key in Name GenericName Comment Exec Icon Categories StartupWMClass; do
    grep -q "^$key=." "$desktop_entry" || fail "the desktop entry has no $key"
  done
  exec_value=$(sed -n 's/^Exec=//p' "$desktop_entry")
  [ "$(exec_program "$exec_value")" = "$program_dir/kvx-vellomar" ] \
    || fail "Exec=$exec_value does not start $program_dir/kvx-vellomar"
  grep -qx 'Icon=kvx-vellomar' "$desktop_entry" || fail "Icon is not the installed icon's name"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the release is not version $version"
  grep -q '<launchable type="desktop-id">kvx-vellomar.desktop</launchable>' "$metainfo" \
    || fail "the metadata does not name the desktop entry"
  grep -q 'docs/window.png</image>' "$metainfo" || fail "the screenshot is not docs/window.png"
}

uninstall() {
  echo "== uninstall"
  bash scripts/setup.sh uninstall >"$HOME/uninstall.log" 2>&1 || {
    cat "$HOME/uninstall.log" >&2
    fail "scripts/setup.sh uninstall failed"
  }
  cat "$HOME/uninstall.log"
  for file in "${ours[@]}" "$manifest"; do
    [ -e "$file" ] || [ -L "$file" ] && fail "uninstall left $file"
  done
  return 0
}

files_for "$HOME/.local/share"
install_and_check

echo "== the installed program, started through its launcher"
status=0
VELLOMAR_DESKTOP_IN_PLACE=1 bash tests/desktop/run.sh "$launcher" "$desktop_entry" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "the installed program did not make a gallery"
page=$program_dir/Gallery1/page1.html
[ -f "$page" ] || fail "no gallery in $program_dir"
cp "$page" "$HOME/page1.kept"

# The previews, in the program's cache folder, which uninstall removes, and nothing beside it.
mkdir -p "$HOME/.cache/kvx-vellomar/preview/Gallery1" "$HOME/.cache/other"
echo preview >"$HOME/.cache/kvx-vellomar/preview/Gallery1/page1.html"
echo other >"$HOME/.cache/other/kept"
# Lines that a manifest must not make uninstall remove: a file elsewhere, one reached by
# climbing out of the data home, and one through a link in it that leads elsewhere.
mkdir "$HOME/elsewhere"
for name in plain climbed linked; do echo "$name" >"$HOME/elsewhere/$name"; done
ln -s "$HOME/elsewhere" "$data/linked"
planted=("$HOME/elsewhere/plain" "$data/../../elsewhere/climbed" "$data/linked/linked")
printf '\n%s' "${planted[@]}" >>"$manifest"
uninstall
cmp "$page" "$HOME/page1.kept" || fail "uninstall changed the gallery"
for name in plain climbed linked; do
  [ "$(cat "$HOME/elsewhere/$name" 2>/dev/null)" = "$name" ] \
    || fail "uninstall removed $HOME/elsewhere/$name, which its manifest named"
done
for line in "${planted[@]}"; do
  grep -F "left alone" "$HOME/uninstall.log" | grep -qF -- "$line" \
    || fail "uninstall did not say it left the manifest's line $line alone"
done
[ ! -e "$HOME/.cache/kvx-vellomar" ] || fail "uninstall left the cache folder of the previews"
[ "$(cat "$HOME/.cache/other/kept")" = other ] || fail "uninstall touched another cache folder"
# What is left under ~/.local: the gallery and the folders that hold it, and the planted link.
left=$(cd "$HOME/.local" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./share ./share/kvx-vellomar ./share/kvx-vellomar/Gallery1 ./share/kvx-vellomar/Gallery1/page1.html ./share/linked " ] \
  || fail "uninstall left: $left"
rm -r "$HOME/.local" "$HOME/elsewhere"

# Once more with a data home and a cache folder of their own, and no gallery: every file but
# the launcher under that data home, nothing in ~/.local/share; uninstall keeps the data
# home's folder itself, empty, and leaves a cache folder that is a link, and what it leads to.
export XDG_DATA_HOME="$HOME/data home" XDG_CACHE_HOME="$HOME/cache home"
mkdir "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME/Documents"
echo mine >"$HOME/Documents/page1.html"
ln -s "$HOME/Documents" "$XDG_CACHE_HOME/kvx-vellomar"
files_for "$XDG_DATA_HOME"
install_and_check
installed=$(cd "$HOME" && find .local -not -type d | sort | tr '\n' ' ')
[ "$installed" = ".local/bin/kvx-vellomar " ] \
  || fail "with XDG_DATA_HOME set, install wrote outside it: $installed"
uninstall
[ -d "$XDG_DATA_HOME" ] || fail "uninstall removed the data home $XDG_DATA_HOME"
left=$(cd "$XDG_DATA_HOME" && find . | sort | tr '\n' ' ')
[ "$left" = ". " ] || fail "uninstall left in the data home: $left"
[ -L "$XDG_CACHE_HOME/kvx-vellomar" ] && [ "$(cat "$HOME/Documents/page1.html")" = mine ] \
  || fail "uninstall followed the cache folder's link"
grep -q "Kept" "$HOME/uninstall.log" && fail "uninstall said it kept galleries where there are none"
echo "install test passed"
