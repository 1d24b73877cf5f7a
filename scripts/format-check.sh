#!/usr/bin/env bash
# Checks that our C++ sources are formatted as .clang-format says; changes nothing.
#   scripts/format-check.sh [source ...]    (default: every tracked .cpp and .h file)
# Fails listing each file that clang-format would change; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  sources=("$@")
else
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
fi
unformatted=()
for source in "${sources[@]}"; do
  clang-format --dry-run --Werror "$source" >/dev/null 2>&1 || unformatted+=("$source")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "clang-format: ${#unformatted[@]} of ${#sources[@]} files need formatting:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "See the changes with: clang-format --dry-run FILE; make them with: clang-format -i FILE" >&2
  exit 1
fi
echo "clang-format: ${#sources[@]} files, all formatted"
