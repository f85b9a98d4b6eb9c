#!/usr/bin/env bash
# Builds everything and runs every test. GL tests need an X display; without
# one the suite runs under Xvfb with Mesa's software OpenGL.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh

jobs="$(nproc)"
export LIBGL_ALWAYS_SOFTWARE=1
export DRIVEGAME_NO_DIALOGS=1
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

run_suite() {  # build-dir, build target, extra cmake args...
  local dir="$1" target="$2"; shift 2
  local start=$SECONDS
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRIVEGAME_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target "$target"
  echo "== $dir: built in $((SECONDS - start)) s =="
  start=$SECONDS
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x800x24" ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  else
    ctest --test-dir "$dir" --output-on-failure -j"$jobs"
  fi
  echo "== $dir: tests ran in $((SECONDS - start)) s =="
}

run_suite build/test all
echo "== suite done after ${SECONDS} s =="
if [ "${SKIP_SANITIZERS:-0}" != "1" ]; then
  echo "== again under AddressSanitizer and UndefinedBehaviorSanitizer =="
  # Only the tests are built here. The soak keeps its hundred screen cycles
  # but packs them into fewer frame steps: the full length has run in the
  # pass above, and every step costs several times as much under the
  # sanitizers.
  # Mesa's llvmpipe rasterises on one thread here: with its worker threads
  # parked at exit, LeakSanitizer's tracer crashes on a two-core machine in
  # most runs of a program that has drawn with OpenGL.
  LP_NUM_THREADS=0 \
  DRIVEGAME_SOAK_STEPS="${DRIVEGAME_SOAK_STEPS_SANITIZED:-20000}" \
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_suite build/asan tests -DDRIVEGAME_SANITIZE=ON -DDRIVEGAME_TOOLS=OFF
  echo "== sanitizer pass done after ${SECONDS} s =="
fi
