#!/usr/bin/env bash
# The entries a ctest run skipped, each with the reason the test itself gave, for the end of a
# stage of the test command:
#      tst_disk.fullDisk  skipped: needs root (mounting a file system)
#   scripts/skipped-tests.sh CTEST_OUTPUT BUILD_DIR
# CTEST_OUTPUT is what ctest printed (its list of the tests that did not run); the reasons come
# from BUILD_DIR/Testing/Temporary/LastTest.log: a Qt test's skip message (not the one that
# leaves a case to its own entry), or else the last line a script printed.
set -euo pipefail
output=${1:?usage: skipped-tests.sh CTEST_OUTPUT BUILD_DIR}
log=${2:?usage: skipped-tests.sh CTEST_OUTPUT BUILD_DIR}/Testing/Temporary/LastTest.log

skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$output")
if [ -z "$skipped" ]; then
  echo "No entry was skipped."
  exit 0
fi
echo "Skipped, and why:"
while IFS= read -r entry; do
  reason=$(awk -v entry="$entry" '
    /^[0-9]+\/[0-9]+ Test: / { state = (substr($0, index($0, "Test: ") + 6) == entry); next }
    state == 1 && /^Output:$/ { state = 2; getline; next } # and the line under it
    state == 2 && /^<end of output>$/ { state = 0; next }
    state != 2 { next }
    /^SKIP +: / && !/runs as a ctest entry of its own$/ && skip == "" {
      skip = $0
      # "SKIP   : Class::function(row) message": the message begins with "needs" where the
      # test says what it lacks, or else after the function and its row.
      if (match(skip, / needs /)) skip = substr(skip, RSTART + 1)
      else if (match(skip, /\) /)) skip = substr(skip, RSTART + 2)
    }
    NF { last = $0 }
    END { print (skip != "" ? skip : last) }' "$log")
  printf '   %s  skipped: %s\n' "$entry" "${reason:-(it gave no reason)}"
done <<<"$skipped"
