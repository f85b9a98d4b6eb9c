#!/usr/bin/env bash
# Starts the game under a virtual X server, walks through the three screens
# with real key presses and saves one screenshot of each into docs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh xdotool imagemagick
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DDRIVEGAME_TESTS=OFF -DDRIVEGAME_TOOLS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target drivegame

# Xvfb picks a free display itself and writes its number only once it listens on it, so
# the game never attaches to another X server that holds a display we might have guessed.
scratch=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
number=$(tr -d '[:space:]' <"$scratch/display")
[ -n "$number" ] || { echo "Xvfb named no display within 10 s" >&2; exit 1; }
export DISPLAY=":$number" LIBGL_ALWAYS_SOFTWARE=1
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
