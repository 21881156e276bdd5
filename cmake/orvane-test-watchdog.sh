#!/bin/sh
# Runs one test case, given as the command after the time limit in seconds. When the case is
# still running at the limit, the stacks of all its threads are printed before it is stopped, so
# that a test that hangs in an unattended run says where it waits. The command's exit status is
# returned.
set -u
limit=$1
shift
stacks=$(mktemp) || exit 1
"$@" &
child=$!
(
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$limit" &
  sleeper=$!
  wait "$sleeper"
  if kill -0 "$child" 2>/dev/null; then
    gdb -q -batch -p "$child" -ex "thread apply all bt" >"$stacks" 2>&1 || echo "(gdb could not read the stacks)" >>"$stacks"
    kill -KILL "$child" 2>/dev/null
  fi
) >/dev/null 2>&1 &
watchdog=$!
wait "$child"
status=$?
kill "$watchdog" 2>/dev/null
wait "$watchdog" 2>/dev/null
if [ -s "$stacks" ]; then
  echo "orvane-test-watchdog: still running after $limit s and stopped; the stacks of its threads:" >&2
  cat "$stacks" >&2
  status=124
fi
rm -f "$stacks"
exit $status
