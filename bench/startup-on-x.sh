#!/usr/bin/env bash
# bench_startup on a real X server with a window manager (Xvfb and openbox), where the
# window is really mapped, rather than offscreen.
#   bench/startup-on-x.sh BUILD/bench/bench_startup [benchmark options]
set -euo pipefail

bench=${1:?usage: startup-on-x.sh BENCH_STARTUP [options]}
shift
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages xvfb, openbox, x11-utils)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# On a high display number nobody uses (never :0).
source "$(dirname "$0")/../tests/support/xvfb.sh"
start_xvfb "$work" -screen 0 1024x768x24 -nolisten tcp -noreset \
  || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
pids+=("$xvfb_pid")
unset WAYLAND_DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

QT_QPA_PLATFORM=xcb "$bench" "$@"
