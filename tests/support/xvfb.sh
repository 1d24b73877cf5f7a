# Sourced by the scripts that start an X server of their own.
#   start_xvfb WORK_DIR [Xvfb options]
# Starts Xvfb on a display number picked at random from 100-999, so that it never takes :0 or
# the low numbers a desktop or another program's server uses, and tries another number when
# that one is taken (a lock file or socket is there, or Xvfb cannot listen on it). Sets
# DISPLAY and xvfb_pid; Xvfb's output goes to WORK_DIR/xvfb.log. Returns 1 when no server
# started.
xvfb_tmp=${xvfb_tmp:-/tmp}

start_xvfb() {
  local work=$1 number tries ticks
  shift
  for ((tries = 0; tries < 30; tries++)); do
    number=$((100 + RANDOM % 900))
    if [ -e "$xvfb_tmp/.X$number-lock" ] || [ -e "$xvfb_tmp/.X11-unix/X$number" ]; then
      continue
    fi
    : >"$work/display"
    Xvfb ":$number" -displayfd 3 "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    # Ready when it writes its number; it ends at once when another server took it meanwhile.
    # The bound only tells a hang, and so covers a very busy machine.
    for ((ticks = 0; ticks < 1200; ticks++)); do
      if grep -q '^[0-9]' "$work/display"; then
        export DISPLAY=":$number"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
  return 1
}
