#!/usr/bin/env bash
# Starts the game under a virtual X server, walks through the three screens
# with real key presses and saves one screenshot of each into docs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh xdotool imagemagick
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDRIVEGAME_TESTS=OFF -DDRIVEGAME_TOOLS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target drivegame

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1
build/release/drivegame >/dev/null 2>&1 &
game=$!
sleep 4

shot() {  # name: grab the 800x600 client area of the centred window
  local wid
  wid=$(xdotool search --sync --onlyvisible --pid "$game" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root -crop "800x600+${X}+${Y}" +repage "docs/screenshot-$1.png"
}
key() { xdotool key --delay 80 "$@"; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

mkdir -p docs
sleep 2; shot title
key Return; sleep 2
hold w 2.5; xdotool keydown w keydown a; sleep 1.2; xdotool keyup a; sleep 1; xdotool keyup w
sleep 0.5; shot game
key Return; sleep 3; shot result
key Escape
wait "$game"
echo "saved docs/screenshot-{title,game,result}.png"
