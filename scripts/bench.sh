#!/usr/bin/env bash
# Builds the benchmarks, runs them once from the repository root and prints
# one Markdown table: every figure next to what it is measured against, in
# the same run, and their ratio. Without a display the run uses Xvfb with
# Mesa's software OpenGL, as the tests do. The benchmarks are not part of
# the test command.
# Usage: scripts/bench.sh [file for the raw JSON results]
# JOBS=n limits the build's parallel jobs (default: every CPU).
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
# The game and the reference programs that the benchmarks start build with them.
cmake --build build/bench -j"${JOBS:-$(nproc)}" --target benchmarks >/dev/null

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
run=(build/bench/benchmarks
  "--benchmark_filter=^BM_(Frame|Ratio|XLoadRatio|Hostile(XFile|XClass|Image|Audio|Bank|Motion)|SoundLongPlay|ColdStart|TitleCpuShare)"
  --benchmark_out="$json" --benchmark_out_format=json)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}" >&2
else
  "${run[@]}" >&2
fi
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$json" "$load_before" "$load_after" <<'EOF'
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
for i, screen in enumerate(screens):
    b = find(f"BM_Frame/screen:{i}/")
    if b:
        rows.append((f"One {screen} frame on OpenGL, whole frame to the present", ms(b["frame_ms"]),
                     f"an empty frame (clear + present) on the same device: {ms(b['empty_frame_ms'])}",
                     b["frame_per_empty"]))
for i, screen in enumerate(screens):
    b = find(f"BM_Frame/screen:{i}/")
    if b:
        rows.append((f"CPU time of the game code in one {screen} frame (recording device, its log off)",
                     ms(b["code_cpu_ms"]), f"the whole {screen} frame on OpenGL: {ms(b['frame_ms'])}",
                     b["code_per_frame"]))
b = find("BM_Ratio")
if b:
    rows.append((f"300 lit, textured strips through our Direct3D 9 layer (median of {int(b['blocks'])} blocks)",
                 ms(b["d3d9_ms"]), f"the same in plain OpenGL, in alternating blocks: {ms(b['gl_ms'])}",
                 b["d3d9_per_gl"]))
b = find("BM_XLoadRatio")
if b:
    rows.append((f"Reading a 1.5 MB text .x file ({int(b['faces'])} triangles) with our loader",
                 ms(b["ours_ms"]), f"Assimp's X importer: {ms(b['assimp_ms'])}",
                 b["ours_ms"] / b["assimp_ms"]))
else:
    rows.append(("Reading a .x file: our loader against Assimp", "–", "Assimp not found at build time", None))
b = find("BM_HostileXFile")
if b:
    rows.append((f"Reading a hostile {b['hostile_mb']:.0f} MB .x file (two million meshes without faces, "
                 f"one triangle): time, and peak memory it adds", f"{ms(b['hostile_ms'])}, {b['hostile_peak_mb']:.0f} MiB",
                 f"a {b['grid_mb']:.0f} MB grid mesh: {ms(b['grid_ms'])}, {b['grid_peak_mb']:.0f} MiB",
                 b["hostile_over_grid"]))
b = find("BM_HostileBank")
if b:
    rows.append(("Loading and unloading a bank of 3,200 events × 16 plays of one file", ms(b["hostile_ms"]),
                 f"a bank of one event playing that file: {ms(b['single_ms'])}", b["hostile_over_single"]))
def size(b):
    if "hostile_kb" in b:
        return b["hostile_kb"], b.get("ordinary_kb", 0)
    return b.get("hostile_mb", 0) * 1024, b.get("ordinary_mb", 0) * 1024

def kb(x):
    if x < 1:
        return f"{x * 1024:.0f} bytes"
    return f"{x:.0f} KB" if x < 10240 else f"{x / 1024:.1f} MB"

def kinds(prefix):
    # (kind, result) of each benchmark named prefix + kind, in name order.
    for name in sorted(n for n in runs if n.startswith(prefix)):
        if not runs[name].get("error_occurred"):
            yield name[len(prefix):].split("/")[0], runs[name]

def classes(prefix, what, against=None):
    # One row for each kind of hostile file: its load against an ordinary file of
    # its format and about its size (or the file `against` names), loaded in the
    # same run.
    for kind, b in kinds(prefix):
        hostile_kb, ordinary_kb = size(b)
        outcome = "refused" if b.get("refused", 0) or b.get("hostile_loaded", 1) == 0 else "read"
        lines = b.get("hostile_lines", b.get("lines"))
        measured = f"{ms(b['hostile_ms'])}, {b.get('hostile_peak_mb', 0):.1f} MiB, {outcome}"
        if lines is not None:
            measured += f", {lines:.0f} lines"
        rows.append((f"Hostile {what}, {kind.replace('_', ' ')} ({kb(hostile_kb)}): time, peak memory, outcome",
                     measured,
                     f"{against or 'an ordinary ' + what} ({kb(ordinary_kb)}): {ms(b['ordinary_ms'])}, "
                     f"{b.get('ordinary_peak_mb', 0):.1f} MiB", b["hostile_over_ordinary"]))

classes("BM_HostileXClass/", ".x model")
classes("BM_HostileImage/", "image")
classes("BM_HostileAudio/", "audio file in a bank", "the game's title.ogg in a bank")

def banks(prefix, what):
    # One row for each kind of hostile bank against an ordinary bank of its size.
    for kind, b in kinds(prefix):
        rows.append((f"{what} a hostile bank, {kind.replace('_', ' ')} ({kb(b['bank_kb'])}): time, sound "
                     "memory, decoders opened, lines",
                     f"{ms(b['hostile_ms'])}, {b['hostile_sound_kb'] / 1024:.1f} MiB, "
                     f"{b['hostile_decoders']:.0f}, {b['hostile_lines']:.0f}",
                     f"an ordinary bank of that size: {ms(b['ordinary_ms'])}, "
                     f"{b['ordinary_sound_kb'] / 1024:.1f} MiB, {b['ordinary_decoders']:.0f}, "
                     f"{b['ordinary_lines']:.0f}", b["hostile_over_ordinary"]))

banks("BM_HostileBankLoad/", "Loading")
banks("BM_HostileBankPostAll/", "Posting every event of")
b = find("BM_SoundLongPlay")
if b:
    rows.append((f"A play of a 60-minute Ogg Vorbis file ({b['long_mb']:.0f} MB), unchanged since its bank "
                 f"loaded: time, bytes read", f"{ms(b['long_ms'])}, {kb(b['long_kb_read'])} read",
                 f"a play of the game's title.ogg ({kb(b['title_kb'])}): {ms(b['title_ms'])}, "
                 f"{kb(b['title_kb_read'])} read", b["long_over_title"]))
b = find("BM_HostileMotion")
if b:
    rows.append((f"Reading a hostile {b['hostile_kb']:.0f} KB motion script (256 parts, one set asking for 1,024 "
                 f"keys without text): time, and peak memory it adds",
                 f"{ms(b['hostile_ms'])}, {b['hostile_peak_mb']:.2f} MiB",
                 f"a well-formed {b['ordinary_kb']:.0f} KB script: {ms(b['ordinary_ms'])}, "
                 f"{b['ordinary_peak_mb']:.2f} MiB", b["hostile_over_ordinary"]))
b = find("BM_ColdStart")
if b:
    def spread(k):
        return f"{b[k + '_ms']:.0f} ms ({b[k + '_min_ms']:.0f}–{b[k + '_max_ms']:.0f})"
    rows.append((f"Start-up, exec to the first presented frame: median (range) of {int(b['runs'])} runs",
                 spread("program"),
                 f"an SDL window, a GL 2.1 context, a clear and a swap, run alternately: {spread('bare')}",
                 b["program_over_bare"]))
b = find("BM_TitleCpuShare")
if b:
    loop = "a loop that clears, draws one textured quad, swaps and sleeps to the next 16 ms"
    rows.append(("Main thread's CPU on the title screen, over 10 s", f"{b['program_cpu_pct']:.1f} % of a core",
                 f"{loop}: {b['loop_cpu_pct']:.1f} %", b["cpu_over_loop"]))
    rows.append(("Presents per second on the title screen", f"{b['program_presents_per_s']:.1f}",
                 f"that loop: {b['loop_presents_per_s']:.1f}",
                 b["program_presents_per_s"] / b["loop_presents_per_s"]))
    rows.append(("99th percentile of the intervals between presents", ms(b["program_p99_interval_ms"]),
                 f"that loop: {ms(b['loop_p99_interval_ms'])}",
                 b["program_p99_interval_ms"] / b["loop_p99_interval_ms"]))

def ratio(r):
    if r is None:
        return "–"
    return f"{r:.1f}" if r >= 10 else (f"{r:.3f}" if r >= 0.1 else f"{r:.2g}")

print(f"Measured in one run of `scripts/bench.sh` on {ctx.get('num_cpus', '?')} CPUs "
      f"at {ctx.get('mhz_per_cpu', '?')} MHz, {ctx.get('date', '')[:10]}, load average "
      f"{sys.argv[2]} before and {sys.argv[3]} after; "
      "ratio = figure ÷ what it is measured against.")
print()
print("| Figure | Measured | Against | Ratio |")
print("|---|---|---|---|")
for what, value, against, r in rows:
    print(f"| {what} | {value} | {against} | {ratio(r)} |")
EOF
