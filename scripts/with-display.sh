#!/bin/bash
# Runs a command with an X display: the current one, or a private Xvfb server
# started for the command and stopped after it.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
for number in $(seq 90 140); do
  [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ] || break
done
Xvfb ":$number" -screen 0 1920x1200x24 -nolisten tcp +iglx >/dev/null 2>&1 &
XVFB_PID=$!
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${number}" ] && break
  sleep 0.1
done
export DISPLAY=":$number"
echo "Virtual display $DISPLAY (screenshot: DISPLAY=$DISPLAY import -window root shot.png)"
"$@"
