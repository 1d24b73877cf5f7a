#!/usr/bin/env bash
# cmake --install as a packager runs it: a prefix of /usr, staged under DESTDIR. The same
# files as a user's installation, each where that prefix puts it, the launcher naming the
# program where it will be after installation, both validators content, and the AppStream
# screenshot's caption the one the README gives the same picture.
#   tests/install/packager.sh BUILD_DIR SOURCE_DIR
# Exits 77 (skipped) when the validators are missing.
set -euo pipefail

build=${1:?usage: packager.sh BUILD_DIR SOURCE_DIR}
source_dir=${2:?usage: packager.sh BUILD_DIR SOURCE_DIR}
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "packager test: $tool is missing (packages desktop-file-utils, appstream)" >&2
    exit 77
  fi
done
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "packager test FAILED: $*" >&2
  exit 1
}

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
files=$(cd "$stage" && find . -not -type d | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/kvx-vellomar ./usr/share/applications/kvx-vellomar.desktop ./usr/share/icons/hicolor/128x128/apps/kvx-vellomar.png ./usr/share/icons/hicolor/256x256/apps/kvx-vellomar.png ./usr/share/icons/hicolor/48x48/apps/kvx-vellomar.png ./usr/share/icons/hicolor/64x64/apps/kvx-vellomar.png ./usr/share/icons/hicolor/scalable/apps/kvx-vellomar.svg ./usr/share/kvx-vellomar/kvx-vellomar ./usr/share/kvx-vellomar/templates/starter.html ./usr/share/metainfo/kvx-vellomar.metainfo.xml " ] \
  || fail "installed: $files"
[ "$(readlink "$stage/usr/bin/kvx-vellomar")" = /usr/share/kvx-vellomar/kvx-vellomar ] \
  || fail "the launcher points to $(readlink "$stage/usr/bin/kvx-vellomar")"
[ -x "$stage/usr/share/kvx-vellomar/kvx-vellomar" ] || fail "the program is not executable"
cmp "$stage/usr/share/kvx-vellomar/templates/starter.html" "$(dirname "$0")/../../templates/starter.html" \
  || fail "the starter template is not the one of the source"
desktop-file-validate "$stage/usr/share/applications/kvx-vellomar.desktop" \
  || fail "desktop-file-validate refused the entry"
grep -qx 'Exec=kvx-vellomar' "$stage/usr/share/applications/kvx-vellomar.desktop" \
  || fail "Exec is not the launcher on the PATH"
appstreamcli validate --no-net --pedantic "$stage/usr/share/metainfo/kvx-vellomar.metainfo.xml" \
  || fail "appstreamcli refused the metadata"
# The software centre shows the caption under the picture: it must say what the picture shows,
# as the README's text for it does.
metainfo=$stage/usr/share/metainfo/kvx-vellomar.metainfo.xml
picture=$(sed -n 's|.*<image>.*/\(docs/[^<]*\)</image>.*|\1|p' "$metainfo")
caption=$(sed -n 's|.*<caption>\(.*\)</caption>.*|\1|p' "$metainfo")
[ -f "$source_dir/$picture" ] || fail "the screenshot $picture is not in the sources"
alt=$(grep -o "!\[[^]]*\]($picture)" "$source_dir/README.md" | sed 's/^!\[\(.*\)\](.*)$/\1/')
[ -n "$alt" ] || fail "the README does not show $picture"
[ "$caption" = "$alt" ] || fail "the screenshot $picture is captioned \"$caption\", the README says \"$alt\""
grep -Eq '<developer id="[^"]+">' "$metainfo" && grep -Eq '<name>[^<]+</name>' "$metainfo" \
  || fail "the metadata names no developer"
echo "packager test passed"
