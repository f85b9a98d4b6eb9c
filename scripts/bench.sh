#!/usr/bin/env bash
# Builds the benchmarks, runs them once from the repository root and prints
# one Markdown table: every figure next to what it is measured against, in
# the same run, and their ratio. Without a display the run uses Xvfb with
# Mesa's software OpenGL, as the tests do.
# Usage: scripts/bench.sh [file for the raw JSON results]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh libbenchmark-dev libassimp-dev python3

json="${1:-$root/build/bench/results.json}"
mkdir -p "$(dirname "$json")"
export DRIVEGAME_NO_DIALOGS=1
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
# Frames are timed for their work, not for the wait on the display's refresh.
export vblank_mode=0

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DDRIVEGAME_BENCH=ON -DDRIVEGAME_TESTS=OFF \
  -DDRIVEGAME_TOOLS=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target benchmarks >/dev/null

run=(build/bench/benchmarks
  "--benchmark_filter=^BM_(Frame|StartToFirstFrame|Ratio|XLoadRatio)"
  --benchmark_out="$json" --benchmark_out_format=json)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}" >&2
else
  "${run[@]}" >&2
fi

python3 - "$json" <<'EOF'
import json, sys

data = json.load(open(sys.argv[1]))
ctx = data["context"]
runs = {b["name"]: b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}

def find(prefix):
    for name, b in runs.items():
        if name.startswith(prefix) and not b.get("error_occurred"):
            return b
    return None

def ms(x):
    return f"{x:.3f} ms" if x < 10 else f"{x:.1f} ms"

rows = []
screens = ["title", "game", "result"]
for gl, device in ((0, "recording device: CPU time of the game code and the call log"), (1, "OpenGL, whole frame to the present")):
    for i, screen in enumerate(screens):
        b = find(f"BM_Frame/screen:{i}/gl:{gl}/")
        if b:
            rows.append((f"One {screen} frame ({device})", ms(b["frame_ms"]), "the 16 ms frame step",
                         b["of_16ms_step"]))
b = find("BM_Ratio")
if b:
    rows.append(("300 lit, textured strips through our Direct3D 9 layer", ms(b["d3d9_ms"]),
                 f"the same in plain OpenGL: {ms(b['gl_ms'])}", b["d3d9_per_gl"]))
b = find("BM_XLoadRatio")
if b:
    rows.append((f"Reading a 1.5 MB text .x file ({int(b['faces'])} triangles) with our loader",
                 ms(b["ours_ms"]), f"Assimp's X importer: {ms(b['assimp_ms'])}",
                 b["ours_ms"] / b["assimp_ms"]))
else:
    rows.append(("Reading a .x file: our loader against Assimp", "–", "Assimp not found at build time", None))
b = find("BM_StartToFirstFrame")
if b:
    rows.append(("Start of WinMain to the first presented frame", ms(b["program_ms"]),
                 f"an SDL window, a GL context, a clear and a swap: {ms(b['bare_gl_ms'])}",
                 b["program_over_bare_gl"]))

print(f"Measured in one run of `scripts/bench.sh` on {ctx.get('num_cpus', '?')} CPUs "
      f"at {ctx.get('mhz_per_cpu', '?')} MHz, {ctx.get('date', '')[:10]}; "
      "ratio = figure ÷ what it is measured against (lower is better).")
print()
print("| Figure | Measured | Against | Ratio |")
print("|---|---|---|---|")
for what, value, against, ratio in rows:
    r = "–" if ratio is None else (f"{ratio:.3f}" if ratio < 10 else f"{ratio:.1f}")
    print(f"| {what} | {value} | {against} | {r} |")
EOF
