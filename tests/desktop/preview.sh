#!/usr/bin/env bash
# The preview on a real X server with a window manager (Xvfb and openbox), driven by real
# input events (xdotool), and looked at in a real browser (headless Chromium): Ctrl+O opens a
# template, Alt+F then P previews a gallery of real GIF pictures with awkward names; Generate,
# then O in the "Gallery Created" box shows the gallery folder and P there previews again;
# Ctrl+Q ends the program, with status 0 and nothing a sanitizer reports.
# What the desktop is handed is caught by an xdg-open of our own; the preview's page 1 is
# then opened in Chromium, which must show every picture of every page, loaded, and whose
# next and previous links must reach every page.
#   tests/desktop/preview.sh PROGRAM
# Exits 77 (skipped) when Xvfb, openbox, xdotool or Chromium is missing, unless
# VELLOMAR_REQUIRE_DESKTOP=1 asks for a failure instead.
set -euo pipefail

program=${1:?usage: preview.sh PROGRAM}
desktop_test="preview test"
source "$(dirname "$0")/../support/desktop.sh"
need_tools "xvfb, openbox, xdotool, x11-utils, chromium" Xvfb openbox xdotool xwininfo xprop chromium
make_work_folder

start_x_server
unset WAYLAND_DISPLAY
start_openbox

# The desktop's opener, as the program finds it: it keeps every address it is handed.
mkdir -p "$work/bin" "$work/home" "$work/config/kvx-vellomar" "$work/cache" "$work/app"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
EOF
chmod +x "$work/bin/xdg-open"

# Eight real 1 x 1 GIF pictures, some with names that a web address must encode; at 1 row
# and 2 columns, four pages.
pics="$work/pics dir #1"
mkdir -p "$pics"
names=("a b.gif" "100%.gif" "x#y.gif" "q?.gif" $'caf\xe9.gif' "ü.gif" "plain.gif" "&amp;.gif")
for name in "${names[@]}"; do
  base64 -d >"$pics/$name" <<<R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==
done
cp "$program" "$work/app/kvx-vellomar"
printf '[Dir]\r\nPath=%s/\r\n\r\n[Rows]\r\nRows=0\r\n\r\n[Columns]\r\nColumns=1\r\n\r\n[Graphic]\r\nHeight=40\r\nWidth=32\r\n' \
  "$pics" >"$work/config/kvx-vellomar/Gallery.ini"
template="$work/home/template.html"
printf '<h1>##HEADER##</h1>##PAGES##\r\n<a id="prev" href="##PREV##">&lt;</a> <a id="next" href="##NEXT##">&gt;</a>\r\n##TABLE##\r\n' \
  >"$template"

HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb "$work/app/kvx-vellomar" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

opened_count() { [ "$(cat "$work/opened" 2>/dev/null | wc -l)" -ge "$1" ]; }
# A menu is a window of its own beside the main one.
menu_open() { [ "$(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l)" -gt 1 ]; }

wait_for "$hang" shown "KVX Vellomar" || fail "the window did not appear: $(cat "$work/program.log")"
main=$(window_named "KVX Vellomar")
wait_for 10 focused "KVX Vellomar" || xdotool windowactivate "$main"

open_template_with_keys "$template"

preview=$work/cache/kvx-vellomar/preview/Gallery1
first="file://$work/cache/kvx-vellomar/preview/Gallery1/page1.html" # the path is plain
xdotool key alt+f
wait_for "$hang" menu_open || fail "Alt+F did not open the File menu"
xdotool key p
wait_for "$hang" opened_count 1 || fail "Alt+F, P handed nothing to the desktop: $(cat "$work/program.log")"
[ "$(sed -n 1p "$work/opened")" = "$first" ] || fail "the desktop was handed $(sed -n 1p "$work/opened")"
[ -z "$(ls -A "$work/app" | grep -v '^kvx-vellomar$')" ] || fail "the preview wrote beside the program"

# Generate (the button spans the bottom of the window), then Open Folder, then the preview.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 10)) click 1
answer "Gallery Created" o
wait_for "$hang" opened_count 2 || fail "Open Folder handed nothing to the desktop"
[ "$(sed -n 2p "$work/opened")" = "file://$work/app/Gallery1/" ] \
  || fail "Open Folder handed over $(sed -n 2p "$work/opened")"
rm -rf "$preview"
xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 10)) click 1
answer "Gallery exists" Return
answer "Gallery Created" p
wait_for "$hang" opened_count 3 || fail "Preview in Browser in the box handed nothing to the desktop"
[ "$(sed -n 3p "$work/opened")" = "$first" ] || fail "the box's preview handed over $(sed -n 3p "$work/opened")"
for page in 1 2 3 4; do
  [ -f "$preview/page$page.html" ] || fail "the preview has no page $page"
done
wait_for "$hang" focused "KVX Vellomar" || fail "the window did not take the keyboard back"
xdotool key ctrl+q
expect_clean_end "$program_pid" "$work/program.log"

# In the browser: walks the next links, then the previous ones, from page 1 round to page 1,
# and notes for every page its pictures and those that did not load.
cat >"$work/check.html" <<EOF
<!DOCTYPE html>
<html><body><pre id="out">running</pre><iframe id="page" width="800" height="600"></iframe>
<script>
const first = "$first";
const frame = document.getElementById("page");
function load(url) {
  return new Promise(done => { frame.onload = done; frame.src = url; });
}
async function walk(rel) {
  const seen = [];
  let url = first;
  for (let step = 0; step < 20; step++) {
    await load(url);
    const page = frame.contentDocument;
    const pictures = Array.from(page.images);
    await Promise.all(pictures.map(p => p.complete ? null
                                       : new Promise(r => { p.onload = p.onerror = r; })));
    seen.push({header: page.querySelector("h1").textContent, pictures: pictures.length,
               broken: pictures.filter(p => !(p.naturalWidth > 0)).map(p => p.src)});
    url = page.getElementById(rel).href;
    if (url === first) return seen;
  }
  seen.push("no way back to page 1");
  return seen;
}
// Page 1 round to page 1 by the next links, and by the previous ones the other way round;
// every picture of every page loaded.
function verdict(next, prev) {
  const headers = walk => walk.map(page => page.header).join(",");
  const expected = numbers => numbers.map(n => "Page " + n + " of 4").join(",");
  if (headers(next) !== expected([1, 2, 3, 4])) return "next links: " + headers(next);
  if (headers(prev) !== expected([1, 4, 3, 2])) return "previous links: " + headers(prev);
  for (const walk of [next, prev]) {
    const count = walk.reduce((sum, page) => sum + page.pictures, 0);
    if (count !== 8) return count + " pictures instead of 8";
    const broken = walk.flatMap(page => page.broken);
    if (broken.length) return "not loaded: " + broken.join(" ");
  }
  return "ok";
}
(async () => {
  let said;
  try {
    const next = await walk("next");
    const prev = await walk("prev");
    said = verdict(next, prev);
  } catch (e) {
    said = String(e);
  }
  document.getElementById("out").textContent = "RESULT " + said + " END";
})();
</script></body></html>
EOF
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/profile"
  --allow-file-access-from-files --virtual-time-budget=30000)
# Chromium's sandbox refuses to run as root, and cannot start without user namespaces (a
# chroot, some containers); the page opens only files this test made.
browser_sandbox_usable || flags+=(--no-sandbox)
chromium "${flags[@]}" --dump-dom "file://$work/check.html" >"$work/dom.html" 2>"$work/chromium.log" \
  || fail "Chromium failed: $(cat "$work/chromium.log")"
said=$(grep -o '<pre id="out">[^<]*</pre>' "$work/dom.html" || true)
[ "$said" = '<pre id="out">RESULT ok END</pre>' ] || fail "the preview in Chromium: ${said:-$(cat "$work/dom.html")}"
echo "preview test passed"
