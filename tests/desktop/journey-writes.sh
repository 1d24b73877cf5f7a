# shellcheck shell=bash disable=SC2154,SC2034 # work is the sourcing script's; traced is for it
# Sourced by the journey stages, after support/desktop.sh: checks that the X tools and strace
# are there and that strace may trace, makes the work folder ($work, resolved), and then tells
# where a traced run of the program changed files.
#   "${traced[@]}" COMMAND...
#                          runs the command under strace -f, recording every call that may
#                          create, write, rename, remove or change the mode, owner or extended
#                          attributes of a file into $work/trace.log; strace's status is the
#                          command's
#   check_writes STAND_IN ALLOWED...
#                          fails (status 1, each call told) when a recorded call changed a file
#                          outside the ALLOWED places, or an open for writing resolved to
#                          another path than the one asked for (it went through a link), or a
#                          folder on the way of a changed path under $work is a link now.
#                          An ALLOWED place is "dir:PATH" (the folder and all below it) or
#                          "file:PATH" (that file and the names Qt keeps beside it: PATH.lock,
#                          PATH.XXXXXX while it is saved). What the process runs once it has
#                          started STAND_IN (the test's own stand-in for a desktop tool) is the
#                          test's, not the program's, and is left out.
#   require_tracing        skips the test (77), or fails it when VELLOMAR_REQUIRE_DESKTOP=1,
#                          where strace may not trace (ptrace is not allowed)
#   start_journey_session  the X server, openbox, start_session_bus, and the session's own
#                          home, settings, cache and program folders ($home, $config, $cache,
#                          $app, with $program copied in as $app/kvx-vellomar)
#   start_session_bus      a session bus of the test's own (pids, the socket in $work), so
#                          that Qt does not autolaunch one that outlives the test, inside
#                          the traced tree, writing into the home
# Every path the test hands out must be free of links itself (readlink -f), so that a
# resolved path can be compared with the one asked for.

start_journey_session() {
  start_x_server
  unset WAYLAND_DISPLAY
  start_openbox
  start_session_bus
  home=$work/home
  config=$home/.config
  cache=$home/.cache
  app=$work/app
  mkdir -p "$work/bin" "$home" "$config/kvx-vellomar" "$app"
  mkdir -m 700 "$work/runtime"
  cp "$program" "$app/kvx-vellomar"
}

require_tracing() {
  strace -qq -o /dev/null true 2>/dev/null && return 0
  echo "$desktop_test: strace may not trace here (ptrace is not allowed)" >&2
  [ "${VELLOMAR_REQUIRE_DESKTOP:-0}" = 1 ] && exit 1
  exit 77
}

need_tools "xvfb, openbox, xdotool, x11-utils, strace" Xvfb openbox xdotool xwininfo xprop strace
make_work_folder
# Resolved paths are compared with asked ones: the work folder's own path has no link in it.
work=$(readlink -f "$work")
require_tracing

traced_calls=execve,chdir,fchdir,clone,clone3,fork,vfork
traced_calls+=,open,openat,openat2,creat,write,pwrite64,writev,pwritev,pwritev2
traced_calls+=,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,rmdir,mknod,mknodat
traced_calls+=,symlink,symlinkat,link,linkat,chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown
traced_calls+=,setxattr,fsetxattr,lsetxattr,removexattr,fremovexattr,lremovexattr
traced_calls+=,truncate,ftruncate,fallocate,copy_file_range,utimensat,utimes,utime,futimesat

# -yy: every descriptor and AT_FDCWD with the path it stands for. Long strings, so that no
# path is cut short.
traced=(strace -f -qq -yy -s 4096 -e signal=none -e "trace=$traced_calls" -o "$work/trace.log")

start_session_bus() {
  if ! command -v dbus-daemon >/dev/null; then
    export DBUS_SESSION_BUS_ADDRESS=disabled: # no bus, and none started
    return
  fi
  dbus-daemon --session --nofork --nopidfile --address="unix:dir=$work" --print-address=3 \
    3>"$work/bus" >"$work/bus.log" 2>&1 &
  pids+=("$!")
  wait_for "$hang" test -s "$work/bus" || fail "the session bus did not start: $(cat "$work/bus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

check_writes() {
  local stand_in=$1
  shift
  local verdict
  verdict=$(awk -v stand_in="$stand_in" -v allowed="$(printf '%s\n' "$@")" \
    -v paths="$work/trace-paths" -v start_dir="$PWD" -v work="$work" "$writes_awk" "$work/trace.log") || {
    echo "$verdict"
    return 1
  }
  # Each folder on the way, under $work, as it is now: the program made no links, and the
  # test planted none.
  local path part
  while IFS= read -r path; do
    part=$path
    while [ "${#part}" -gt "${#work}" ]; do
      part=${part%/*}
      if [ -L "$part" ]; then
        echo "a link on the way of $path: $part -> $(readlink "$part")"
        return 1
      fi
    done
  done < <(sort -u "$work/trace-paths")
  echo "$verdict; the files changed:"
  sed -e "s|^$work/|  |" -e "s/\.tmp-[a-z0-9]*$/.tmp-*/" -e "s/#[0-9]*$/#*/" "$work/trace-paths" | sort -u
}

# One strace line a call (a call cut in two by another thread's is joined first). mawk and
# gawk alike: no extensions.
# shellcheck disable=SC2016 # awk's own variables
writes_awk='
function fail(why) { bad++; print why ": " $0 }
function allowed_path(p,   i, n, kind, place) {
  n = split(allowed, places, "\n")
  for (i = 1; i <= n; i++) {
    if (places[i] == "") continue
    kind = substr(places[i], 1, index(places[i], ":") - 1)
    place = substr(places[i], index(places[i], ":") + 1)
    if (p == place) return 1
    if (kind == "dir" && substr(p, 1, length(place) + 1) == place "/") return 1
    if (kind == "file" && substr(p, 1, length(place) + 1) == place ".") return 1
    # An unnamed file (O_TMPFILE) in the folder of the file, which only a link names: the name of that link
    # is checked in its turn.
    if (kind == "file" && p ~ /\/#[0-9]+$/ && parent_of(p) == parent_of(place)) return 1
  }
  return 0
}
function parent_of(p) { sub(/\/[^\/]*$/, "", p); return p }
# A folder that mkdir makes on the way to an allowed folder (the cache folder on the way to
# the preview folder), inside the folder of the test.
function on_the_way(p,   i, n, place) {
  if (substr(p, 1, length(work) + 1) != work "/") return 0
  n = split(allowed, places, "\n")
  for (i = 1; i <= n; i++) {
    place = substr(places[i], index(places[i], ":") + 1)
    if (substr(places[i], 1, 4) == "dir:" && substr(place, 1, length(p) + 1) == p "/") return 1
  }
  return 0
}
# Splits the argument list of the call in $0 into args[1..nargs]: at the commas outside quotes,
# brackets and the <...> of -yy; only the first few when few are wanted (a write needs but
# its descriptor, and its data is long).
function split_args(text, wanted,   i, c, depth, quoted, current) {
  nargs = 0; depth = 0; quoted = 0; current = ""
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (quoted) {
      current = current c
      if (c == "\\") { i++; current = current substr(text, i, 1) }
      else if (c == "\"") quoted = 0
      continue
    }
    if (c == "\"") quoted = 1
    else if (c == "<" || c == "[" || c == "{" || c == "(") depth++
    else if (c == ">" || c == "]" || c == "}" || c == ")") {
      if (depth == 0) break # the end of the argument list
      depth--
    } else if (c == "," && depth == 0) {
      args[++nargs] = current; current = ""
      if (nargs == wanted) return
      if (substr(text, i + 1, 1) == " ") i++
      continue
    }
    current = current c
  }
  args[++nargs] = current
  rest = substr(text, i + 1)
}
# The path a descriptor argument stands for ("7</a/b>", "AT_FDCWD</a>"), "" for none.
function fd_path(arg,   open_at) {
  open_at = index(arg, "<")
  if (open_at == 0) return ""
  arg = substr(arg, open_at + 1)
  sub(/>(\(deleted\))?$/, "", arg)
  sub(/<(char|block) [0-9]+:[0-9]+>$/, "", arg)
  return arg
}
function unquote(arg) {
  if (arg !~ /^".*"$/) return ""
  arg = substr(arg, 2, length(arg) - 2)
  gsub(/\\"/, "\"", arg)
  gsub(/\\\\/, "\\", arg)
  return arg
}
# A path argument, absolute: from the folder argument (a descriptor or AT_FDCWD), else from
# the working folder.
function at(dirarg, patharg,   name, base) {
  name = unquote(patharg)
  if (substr(name, 1, 1) != "/") {
    base = dirarg == "" ? cwd[pid] : fd_path(dirarg)
    if (base == "" && dirarg ~ /^AT_FDCWD/) base = cwd[pid]
    if (name == "") return base
    name = base "/" name
  }
  while (sub(/\/\.\//, "/", name)) {}
  gsub(/\/+/, "/", name)
  sub(/\/\.$/, "", name)
  return name
}
function changed(path, what) {
  if (path == "") { fail("a change of a file whose path is not known"); return }
  # Devices, sockets and pipes are not files (a shared memory file is).
  if (path ~ /^\/dev\// && path !~ /^\/dev\/shm\//) return
  if (path ~ /^(socket|pipe|anon_inode|UNIX|TCP|UDP|NETLINK)/ || path ~ /^\/memfd:/) return
  print path > paths
  if (allowed_path(path)) return
  if ((what == "mkdir" || what == "mkdirat") && on_the_way(path)) return
  fail(what " outside the allowed places (" path ")")
}
function writes(flags) { return flags ~ /O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE/ }
function opened(requested, flags,   resolved) {
  if (!writes(flags)) return
  resolved = result_path()
  if (flags ~ /O_TMPFILE/) { # an unnamed file in the folder asked for
    if (resolved == "") resolved = requested "/#0"
    if (parent_of(resolved) != requested) fail("a folder opened through a link: asked for " requested)
    changed(resolved, "opened for writing")
    return
  }
  changed(requested, "opened for writing")
  if (resolved != "" && resolved != requested)
    fail("opened through a link: asked for " requested ", got " resolved)
}
function result_path(   r) {
  r = rest
  if (r !~ /= [0-9]+</) return ""
  sub(/^[^=]*= [0-9]+</, "", r)
  sub(/>(\(deleted\))?$/, "", r)
  sub(/<(char|block) [0-9]+:[0-9]+$/, "", r)
  return r
}
BEGIN { bad = 0; cwd[""] = start_dir }
{
  pid = "main"
  if ($0 ~ /^\[pid +[0-9]+\] /) { pid = $2; sub(/\]$/, "", pid); sub(/^\[pid +[0-9]+\] /, "") }
  else if ($0 ~ /^[0-9]+ /) { pid = $1; sub(/^[0-9]+ +/, "") }
  if ($0 ~ /<unfinished \.\.\.>$/) { sub(/ *<unfinished \.\.\.>$/, ""); held[pid] = $0; next }
  if ($0 ~ /^<\.\.\. [a-z0-9_]+ resumed>/) { sub(/^<\.\.\. [a-z0-9_]+ resumed> ?/, ""); $0 = held[pid] $0; delete held[pid] }
  if ($0 ~ /^(\+\+\+|---) /) next
  call = $0; sub(/\(.*/, "", call)
  split_args(substr($0, length(call) + 2), call ~ /^(write|pwrite64|writev|pwritev|pwritev2)$/ ? 1 : 0)
  if (!(pid in cwd)) cwd[pid] = cwd[parent[pid]]
  if (call == "execve" && rest ~ /= 0/) {
    if (at("", args[1]) == stand_in) excluded[pid] = 1
    next
  }
  if (call ~ /^(clone|clone3|fork|vfork)$/) {
    child = rest; sub(/^[^=]*= /, "", child); sub(/[^0-9].*/, "", child)
    if (child != "") { parent[child] = pid; cwd[child] = cwd[pid]; excluded[child] = excluded[pid] }
    next
  }
  if (pid in excluded && excluded[pid]) next
  # A folder that is already there is all a failed mkdir says (Qt makes its runtime folder
  # so at every start); any other call is checked, whether it failed or not.
  if (call ~ /^mkdir(at)?$/ && rest ~ /= -1 EEXIST /) next
  if (call == "chdir" && rest ~ /= 0/) { cwd[pid] = at("", args[1]); next }
  if (call == "fchdir" && rest ~ /= 0/) { cwd[pid] = fd_path(args[1]); next }
  for (i = 1; i <= nargs; i++) if (args[i] ~ /^AT_FDCWD</) cwd[pid] = fd_path(args[i])
  if (call == "open") opened(at("", args[1]), args[2])
  else if (call == "openat") opened(at(args[1], args[2]), args[3])
  else if (call == "openat2") opened(at(args[1], args[2]), args[3])
  else if (call == "creat") opened(at("", args[1]), "O_CREAT")
  else if (call ~ /^(write|pwrite64|writev|pwritev|pwritev2|ftruncate|fchmod|fchown|fsetxattr|fremovexattr|fallocate)$/)
    changed(fd_path(args[1]), call)
  else if (call == "copy_file_range") changed(fd_path(args[3]), call)
  else if (call ~ /^(unlink|rmdir|mkdir|chmod|chown|lchown|truncate|setxattr|lsetxattr|removexattr|lremovexattr|mknod|utimes|utime)$/)
    changed(at("", args[1]), call)
  else if (call ~ /^(unlinkat|mkdirat|fchmodat|fchownat|mknodat|futimesat)$/) changed(at(args[1], args[2]), call)
  else if (call == "utimensat") changed(args[2] == "NULL" ? fd_path(args[1]) : at(args[1], args[2]), call)
  else if (call == "rename" || call == "link") { changed(at("", args[1]), call); changed(at("", args[2]), call) }
  else if (call == "renameat" || call == "renameat2" || call == "linkat") {
    # A descriptor given a name (the way of O_TMPFILE) was checked when it was opened.
    if (!(call == "linkat" && unquote(args[2]) ~ /^\/proc\/self\/fd\/[0-9]+$/))
      changed(at(args[1], args[2]), call)
    changed(at(args[3], args[4]), call)
  }
  else if (call == "symlink") changed(at("", args[2]), call)
  else if (call == "symlinkat") changed(at(args[2], args[3]), call)
  else if (call ~ /^[a-z0-9_]+$/) fail("a call this check does not know")
}
END {
  if (bad) { print bad " calls changed files where the program may not"; exit 1 }
  print "every change of a file was in an allowed place"
}
'
