#!/usr/bin/env bash
# Retakes docs/starter-page1.png: page 1 of a small gallery built from
# templates/starter.html, as headless Chromium shows it, and docs/preview.png: page 1 of its
# preview (File > Preview in Browser). The pictures are made here.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for package in chromium python3; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  elif command -v sudo >/dev/null; then
    sudo apt-get update
    sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  else
    echo "$0: missing: ${missing[*]}; as root: su -c 'apt-get install -y ${missing[*]}'" >&2
    exit 1
  fi
fi

cmake --preset normal >/dev/null
cmake --build --preset normal -j"$(nproc)" --target starter_gallery

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics" "$work/out"

# Ten 64 x 64 avatars: a head and shoulders on a coloured square, as GIF files.
python3 - "$work/pics" <<'PY'
import struct, sys

def gif(path, background, figure):
    size = 64
    palette = [(255, 255, 255), background, figure, (40, 40, 40)]
    pixels = []
    for y in range(size):
        for x in range(size):
            head = (x - 32) ** 2 + (y - 24) ** 2 <= 11 ** 2
            body = y >= 42 and (x - 32) ** 2 / 24 ** 2 + (y - 64) ** 2 / 22 ** 2 <= 1
            edge = x in (0, size - 1) or y in (0, size - 1)
            pixels.append(3 if edge else 2 if head or body else 1)
    # LZW with 2-bit pixels: 3-bit codes, a clear code before the table would grow.
    clear, end, width = 4, 5, 3
    codes = []
    for i, p in enumerate(pixels):
        if i % 2 == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    bits = value = 0
    data = bytearray()
    for code in codes:
        value |= code << bits
        bits += width
        while bits >= 8:
            data.append(value & 0xFF)
            value >>= 8
            bits -= 8
    if bits:
        data.append(value & 0xFF)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + bytes(data[i:i + 255])
                      for i in range(0, len(data), 255))
    with open(path, "wb") as out:
        out.write(b"GIF89a" + struct.pack("<HHBBB", size, size, 0x81, 0, 0))
        out.write(bytes(c for rgb in palette for c in rgb))
        out.write(b"," + struct.pack("<HHHHB", 0, 0, size, size, 0))
        out.write(bytes([2]) + blocks + b"\x00;")

colours = [((0, 128, 128), (255, 255, 0)), ((128, 0, 0), (0, 255, 255)),
           ((128, 128, 0), (255, 255, 255)), ((0, 0, 128), (0, 255, 0)),
           ((128, 0, 128), (255, 255, 0)), ((0, 128, 0), (255, 0, 255)),
           ((0, 0, 255), (192, 192, 192)), ((255, 0, 0), (255, 255, 255)),
           ((128, 128, 128), (0, 255, 255)), ((32, 58, 92), (255, 200, 120))]
for n, (background, figure) in enumerate(colours, 1):
    gif(f"{sys.argv[1]}/avatar{n}.gif", background, figure)
PY

preview=$(QT_QPA_PLATFORM=offscreen build-normal/tests/tools/starter_gallery templates/starter.html \
  "$work/pics" "$work/out")

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --hide-scrollbars
  --user-data-dir="$work/profile" --window-size=760,380)
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox) # Chromium's sandbox refuses to run as root
chromium "${flags[@]}" --screenshot="$PWD/docs/starter-page1.png" \
  "file://$work/out/Gallery1/page1.html" 2>"$work/chromium.log" \
  || { cat "$work/chromium.log" >&2; exit 1; }
chromium "${flags[@]}" --screenshot="$PWD/docs/preview.png" "$preview" 2>"$work/chromium.log" \
  || { cat "$work/chromium.log" >&2; exit 1; }
echo "wrote docs/starter-page1.png and docs/preview.png"
