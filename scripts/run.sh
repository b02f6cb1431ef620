#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# Without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/install-deps.sh"
cmake --preset linux
cmake --build --preset linux --target pellora-markdown
exe="$(pwd)/build/linux/src/pellora-markdown"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" "$@"
fi
exec "$exe" "$@"
