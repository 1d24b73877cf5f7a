#!/usr/bin/env bash
# scripts/setup.sh install and uninstall as an ordinary user sees them, in a home of its own:
# every installed file, the desktop entry and AppStream validators, the installed program
# started through its launcher on the real-desktop stage writing a gallery into its folder,
# and an uninstall that leaves no file of ours and that gallery untouched.
#   tests/install/run.sh SOURCE_DIR VERSION
# As root it makes a temporary user and runs as that user, so that root's rights cannot hide
# a fault; the user and its home are removed afterwards. Exits 77 (skipped) when the
# real-desktop stage is skipped.
set -euo pipefail

source_dir=$(cd "${1:?usage: run.sh SOURCE_DIR VERSION}" && pwd)
version=${2:?usage: run.sh SOURCE_DIR VERSION}
script=$source_dir/tests/install/run.sh

if [ "${VELLOMAR_INSTALL_STAGE:-}" != inside ]; then
  home=$(mktemp -d)
  user=
  cleanup() {
    [ -n "$user" ] && userdel "$user" 2>/dev/null
    rm -rf "$home"
  }
  trap cleanup EXIT
  # A copy of the sources, without build folders: install builds in its own.
  mkdir "$home/src"
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$home/src" -xf -
  inside=(env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
    VELLOMAR_INSTALL_STAGE=inside VELLOMAR_REQUIRE_DESKTOP="${VELLOMAR_REQUIRE_DESKTOP:-0}"
    bash "$home/src/tests/install/run.sh" "$home/src" "$version")
  if [ "$(id -u)" -eq 0 ]; then
    user=vellomar-t$$
    useradd --no-create-home --home-dir "$home" --shell /bin/bash --user-group "$user"
    chown -R "$user:" "$home"
    chmod 700 "$home"
    status=0
    runuser -u "$user" -- "${inside[@]}" || status=$?
  else
    status=0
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
data=$HOME/.local/share
program_dir=$data/kvx-vellomar
launcher=$HOME/.local/bin/kvx-vellomar
desktop_entry=$data/applications/kvx-vellomar.desktop
icon_sizes=(48 64 128 256)
pngs=()
for size in "${icon_sizes[@]}"; do pngs+=("$data/icons/hicolor/${size}x$size/apps/kvx-vellomar.png"); done
svg=$data/icons/hicolor/scalable/apps/kvx-vellomar.svg
metainfo=$data/metainfo/kvx-vellomar.metainfo.xml
manifest=$program_dir/install-manifest.txt
starter=$program_dir/templates/starter.html
ours=("$program_dir/kvx-vellomar" "$starter" "$desktop_entry" "${pngs[@]}" "$svg" "$metainfo" "$launcher")

echo "== install as $(id -un) into $HOME"
bash scripts/setup.sh install >"$HOME/install.log" 2>&1 || {
  cat "$HOME/install.log" >&2
  fail "scripts/setup.sh install failed"
}
if grep -i 'could not find' "$HOME/install.log" >&2; then fail "the build looked for something missing"; fi

# Every file, and nothing else, in the manifest.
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
grep -qx "Exec=\"$program_dir/kvx-vellomar\"" "$desktop_entry" || fail "Exec is not the program"
grep -qx 'Icon=kvx-vellomar' "$desktop_entry" || fail "Icon is not the installed icon's name"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the release is not version $version"
grep -q '<launchable type="desktop-id">kvx-vellomar.desktop</launchable>' "$metainfo" \
  || fail "the metadata does not name the desktop entry"
grep -q 'docs/window.png</image>' "$metainfo" || fail "the screenshot is not docs/window.png"

echo "== the installed program, started through its launcher"
status=0
VELLOMAR_DESKTOP_IN_PLACE=1 bash tests/desktop/run.sh "$launcher" "$desktop_entry" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "the installed program did not make a gallery"
page=$program_dir/Gallery1/page1.html
[ -f "$page" ] || fail "no gallery in $program_dir"
cp "$page" "$HOME/page1.kept"

echo "== uninstall"
bash scripts/setup.sh uninstall || fail "scripts/setup.sh uninstall failed"
for file in "${ours[@]}" "$manifest"; do
  [ -e "$file" ] || [ -L "$file" ] && fail "uninstall left $file"
done
cmp "$page" "$HOME/page1.kept" || fail "uninstall changed the gallery"
# What is left under ~/.local: the gallery and the folders that hold it.
left=$(cd "$HOME/.local" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./share ./share/kvx-vellomar ./share/kvx-vellomar/Gallery1 ./share/kvx-vellomar/Gallery1/page1.html " ] \
  || fail "uninstall left: $left"
echo "install test passed"
