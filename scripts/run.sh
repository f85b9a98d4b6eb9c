#!/usr/bin/env bash
# Builds the game and starts it from the repository root (the game reads
# data/ and the sound banks relative to the working directory).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDRIVEGAME_TESTS=OFF -DDRIVEGAME_TOOLS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target drivegame
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/release/drivegame "$@"
fi
exec build/release/drivegame "$@"
