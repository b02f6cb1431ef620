#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# Without a display it starts on a virtual one (Xvfb) beside a
# notification-area host, says which display that is and how other programs
# reach it, and writes a screenshot of the window to
# build/linux/screenshot.png (run-virtual.sh). However that run ends, Ctrl-C
# included, the virtual display stops and its authority file is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"
cmake --preset linux
cmake --build --preset linux --target pellora-markdown
exe="$(pwd)/build/linux/src/pellora-markdown"
if [ -n "${DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi

# The server is ours rather than xvfb-run's, which leaves its temporary
# folder behind on Ctrl-C and may leave a server starting then running.
virtual="$(mktemp -d -t pellora-run.XXXXXX)"
xvfb=
stop() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$virtual"
}
trap stop EXIT
# Ctrl-C reaches every program of the run; this shell ends once the one in
# the foreground has, through stop.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The server takes every cookie of its authority file, whatever display the
# entry names; clients look theirs up by display, known once it has started.
# (Empty files first, or xauth warns that they do not exist.)
touch "$virtual/server" "$virtual/Xauthority"
cookie="$(mcookie)"
xauth -q -f "$virtual/server" add :0 . "$cookie"
# It picks a free display number and writes it once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$virtual/server" \
  3>"$virtual/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do
  if [ -s "$virtual/display" ] || ! kill -0 "$xvfb" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ ! -s "$virtual/display" ]; then
  echo "run.sh: no display, and the virtual display (Xvfb) did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$virtual/display")"
export XAUTHORITY="$virtual/Xauthority"
xauth -q add "$DISPLAY" . "$cookie"
"$(pwd)/scripts/run-virtual.sh" "$(pwd)/build/linux/screenshot.png" "$exe" "$@"
