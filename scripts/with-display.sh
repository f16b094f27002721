#!/bin/bash
# Runs a command with an X display: the current one, or a private Xvfb server
# started for the command and stopped after it.
#
# The server picks a free display number itself and reports it once it takes
# connections (-displayfd), so scripts started at the same time never share
# one. It keeps running when its last client leaves (-noreset): a server that
# resets then turns away the next program that connects during the reset. It
# ends with this script even when the script is killed (parent-death signal).
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
ready="$(mktemp)"
trap 'rm -f "$ready"' EXIT
exec {report}>"$ready"
setpriv --pdeathsig TERM Xvfb -displayfd "$report" -screen 0 1920x1200x24 -nolisten tcp +iglx -noreset \
  >/dev/null 2>&1 &
XVFB_PID=$!
exec {report}>&-
trap 'kill $XVFB_PID 2>/dev/null || true; rm -f "$ready"' EXIT
for _ in $(seq 1 300); do
  [ -s "$ready" ] && break
  kill -0 $XVFB_PID 2>/dev/null || break
  sleep 0.1
done
number="$(head -n 1 "$ready")"
if [ -z "$number" ]; then
  echo "the virtual X server did not start" >&2
  exit 1
fi
export DISPLAY=":$number"
# Tools that watch a program's frames tell the server's waits for a processor
# from the program's own (scripts/hostile-run.py).
export QVL_X_SERVER_PID="$XVFB_PID"
echo "Virtual display $DISPLAY (screenshot: DISPLAY=$DISPLAY import -window root shot.png)"
"$@"
