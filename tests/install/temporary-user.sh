# shellcheck shell=bash
# Sourced by the tests that root runs as a temporary ordinary user (tests/install/run.sh,
# scripts/test-as-user.sh).
#   make_temporary_user NAME HOME   the user, with a group of its own, and HOME as its home
#   remove_temporary_user           waits for the user's processes to end, then removes the
#                                   user; when it cannot, says what held it and returns 1
# What runs as the user gets a session bus address that nobody listens on (bus_address), so
# that no client autolaunches a bus for it that would outlive the test.
temporary_user=

make_temporary_user() {
  useradd --no-create-home --home-dir "$2" --shell /bin/bash --user-group "$1"
  temporary_user=$1
  chown -R "$1:" "$2"
  chmod 700 "$2"
}

# The address of a bus in the user's runtime folder, which nothing makes.
bus_address() { printf 'unix:path=%s/bus' "$1"; }

remove_temporary_user() {
  local user=$temporary_user ticks held
  [ -n "$user" ] || return 0
  temporary_user=
  # Nothing started as the user should outlive the test; the wait only tells a hang.
  for ((ticks = 0; ticks < 600; ticks++)); do
    pgrep -u "$user" >/dev/null || break
    sleep 0.1
  done
  held=$(ps -o pid=,etime=,args= -u "$user" 2>/dev/null || true)
  if [ -n "$held" ]; then
    echo "the temporary user $user still had processes after the test, now ended:" >&2
    printf '%s\n' "$held" | sed 's/^/   /' >&2
    pkill -KILL -u "$user" 2>/dev/null || true
    for ((ticks = 0; ticks < 600; ticks++)); do
      pgrep -u "$user" >/dev/null || break
      sleep 0.1
    done
  fi
  local out status=0
  out=$(userdel "$user" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the temporary user $user could not be removed (userdel: status $status${out:+, $out})" >&2
    ps -o pid=,etime=,args= -u "$user" 2>/dev/null | sed 's/^/   held by /' >&2 || true
    return 1
  fi
  [ -z "$held" ]
}
