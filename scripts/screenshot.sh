#!/usr/bin/env bash
# Retakes docs/window.png (the real window under Xvfb, a template loaded) and
# docs/first-window.png (the first window, before a template is opened).
set -euo pipefail
cd "$(dirname "$0")/.."
for package in xvfb xauth; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y xvfb xauth
  fi
done
cmake --preset normal >/dev/null
cmake --build --preset normal -j"$(nproc)" --target window_screenshot
# A high display number (never :0); -a goes on to the next one when it is taken.
QT_QPA_PLATFORM=xcb xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24" \
  build-normal/tests/tools/window_screenshot docs/window.png
QT_QPA_PLATFORM=xcb xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24" \
  build-normal/tests/tools/window_screenshot --first docs/first-window.png
echo "wrote docs/window.png and docs/first-window.png"
