# shellcheck shell=bash
# Sourced by the test scripts that tell each check on a line of its own.
#   check DESCRIPTION COMMAND...  runs the command: "PASS: DESCRIPTION" or "FAIL: DESCRIPTION"
#   checks_summary                "N passed, M failed", and fails when one failed
failures=0
checks=0
check() { # description, then a command that must succeed
  local what=$1
  shift
  checks=$((checks + 1))
  if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
checks_summary() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
