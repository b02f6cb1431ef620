#!/usr/bin/env bash
# Runs a command on the current X display with a notification-area host
# (trayer) running, and stops the host afterwards.
set -uo pipefail
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
# Started in the background, the host does not get Ctrl-C: it is stopped
# here however the command ends.
trap 'kill $tray 2>/dev/null; wait $tray 2>/dev/null' EXIT
trap 'exit 130' INT
for _ in $(seq 1 50); do
  if xdotool search --class trayer >/dev/null 2>&1; then break; fi
  sleep 0.1
done
"$@"
