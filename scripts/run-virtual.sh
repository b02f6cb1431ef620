#!/usr/bin/env bash
# Started by run.sh on its virtual display when there is no display: runs the
# program there beside a notification-area host (trayer), says which display
# it is and how other programs reach it, and writes a screenshot of the
# screen once the program's window has shown, so that its work can be seen.
# Arguments: the screenshot file, the program, then the program's arguments.
set -uo pipefail
shot="$1"
exe="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"

echo "run.sh: no display, so the program runs on the virtual display $DISPLAY (Xvfb, 1280x1024)"
echo "run.sh: other programs (xdotool, import, ...) reach it while it runs with:" \
  "DISPLAY=$DISPLAY${XAUTHORITY:+ XAUTHORITY=$XAUTHORITY}"
echo "run.sh: with a notification-area host (trayer); end the program with Ctrl-C"

# Waits for the window (the program's own name is its window class), gives
# it a moment to paint, then takes the whole screen, tray included.
screenshot() {
  for _ in $(seq 1 600); do
    if xdotool search --onlyvisible --classname "$(basename "$exe")" >/dev/null 2>&1; then
      sleep 2
      if import -window root "$shot" 2>/dev/null; then
        echo "run.sh: screenshot of the window written to $shot"
      else
        echo "run.sh: the screenshot could not be written to $shot"
      fi
      return
    fi
    sleep 0.1
  done
  echo "run.sh: no window showed within a minute, so no screenshot was taken"
}

rm -f "$shot"
screenshot &
shooter=$!
# Started in the background, the shooter does not get Ctrl-C: it is ended
# here, once the program has.
trap 'kill $shooter 2>/dev/null' EXIT
trap 'exit 130' INT
# In the foreground, so that Ctrl-C reaches the program.
"$here/with-tray.sh" "$exe" "$@"
