#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# Without a display it starts on a virtual one (Xvfb) beside a
# notification-area host, says which display that is, and writes a
# screenshot of the window to build/linux/screenshot.png (run-virtual.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"
cmake --preset linux
cmake --build --preset linux --target pellora-markdown
exe="$(pwd)/build/linux/src/pellora-markdown"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$(pwd)/scripts/run-virtual.sh" "$(pwd)/build/linux/screenshot.png" "$exe" "$@"
fi
exec "$exe" "$@"
