#!/usr/bin/env bash
# Installs what is missing, builds both lanes and runs every test:
#   Linux lane: everything, GUI tests offscreen, tray tests under Xvfb.
#   Linux lane again under the sanitizers, then the fuzz targets.
#   Win32 lane: the support library cross-compiled with MinGW-w64, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

"$(pwd)/scripts/install-deps.sh"

suffix=""
if [ "${CI:-}" = "true" ]; then suffix="-ci"; fi

status=0

echo "=== Linux lane"
cmake --preset "linux$suffix"
cmake --build --preset "linux$suffix"
# Tests that need a notification area run under Xvfb with a tray host;
# the rest run offscreen (set per test).
if ! xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-tray.sh \
     ctest --preset "linux$suffix"; then
  status=1
fi

echo "=== Linux lane under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer"
# Its own build; tests on documents of many megabytes run smaller there.
cmake --preset linux-asan
cmake --build --preset linux-asan
if ! xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-tray.sh \
     ctest --preset linux-asan; then
  status=1
fi

echo "=== Fuzz targets (clang 16, libFuzzer), a fixed time each from fuzz/corpus"
cmake --preset fuzz
cmake --build --preset fuzz
if ! ctest --preset fuzz; then
  status=1
fi

echo "=== Win32 lane"
export WINEPREFIX="$(pwd)/build/win32$suffix/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
mkdir -p "$WINEPREFIX"
# One wineserver for the whole run: each test would otherwise pay for a
# start, and a piped wineserver can hang ctest.
wineserver -p >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine wineboot -i >/dev/null 2>&1 </dev/null || true
# A crashing program would start Wine's crash debugger, which waits forever;
# with an empty debugger command it just ends, and its test fails at once.
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "" /f \
  >/dev/null 2>&1 </dev/null || true
# Without a display, the first window of every test program (the waits'
# message-only windows) would wait 10 s for a desktop; the null driver has none.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null || true
# Wine's own services are started by the first program of a prefix and stop
# whenever no program runs, to start again with the next one. Started by a
# test, they would keep its output open, and ctest would wait for them with
# that test until the lane ends, up to its time limit. One idle program for
# the whole lane keeps them up with no test's output: a command prompt that
# reads from a pipe this script holds open, so it ends with the script.
exec 9> >(wine cmd >/dev/null 2>&1)
# Wine's desktop process (explorer.exe /desktop) is started by the first
# program that needs a window, keeps that program's output open, and stays
# while any program runs: started by a test, ctest would wait for it with
# that test until the lane ends. The idle program starts it here, with its
# output going nowhere, and it serves every test; a file written once it is
# up is waited for (its start takes about 10 s without a display).
desktop="$WINEPREFIX/desktop-up"
rm -f "$desktop"
echo "start /wait rundll32.exe user32.dll,GetDesktopWindow & echo up> \"$(winepath -w "$desktop" 2>/dev/null </dev/null)\"" >&9
for _ in $(seq 600); do
  if [ -e "$desktop" ]; then break; fi
  sleep 0.1
done
if [ ! -e "$desktop" ]; then echo "Wine's desktop did not start within 60 s; tests may start it"; fi
# Building runs the test programs under Wine to list their tests.
cmake --preset "win32$suffix"
cmake --build --preset "win32$suffix" 9>&-
if ! ctest --preset "win32$suffix" 9>&-; then
  status=1
fi

if [ $status -eq 0 ]; then echo "all lanes passed"; else echo "some tests failed"; fi
exit $status
