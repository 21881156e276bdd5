#!/bin/sh
# Runs a command under a private virtual X server. Xvfb chooses a free display itself
# (-displayfd), so many of these start at once without racing for a display number, as the
# tests do under "ctest -j". The command's exit status is returned. The server does not reset
# when its last client leaves (-noreset): a test that closes one OpenGL window and opens the next
# would otherwise find it resetting and be refused ("bad X server connection").
set -u
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
i=0
while [ ! -s "$dir/display" ] && kill -0 "$server" 2>/dev/null && [ $i -lt 200 ]; do
  sleep 0.05
  i=$((i + 1))
done
display=$(cat "$dir/display")
if [ -z "$display" ]; then
  echo "orvane-xvfb-run: the virtual X server did not start:" >&2
  cat "$dir/log" >&2
  kill "$server" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
