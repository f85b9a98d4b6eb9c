#!/usr/bin/env bash
# The long soak on the OpenGL device: the whole program with random keys for
# at least 100 title-game-result cycles and 100,000 frame steps, the process
# not growing once the first cycle is done. The test command runs this soak
# on the recording device and only a short stretch of it on OpenGL.
# Usage: scripts/soak.sh [steps [cycles]]  (DRIVEGAME_SOAK_SEED picks the keys)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh

export LIBGL_ALWAYS_SOFTWARE=1
export DRIVEGAME_NO_DIALOGS=1
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export DRIVEGAME_SOAK_GL_STEPS="${1:-100000}"
export DRIVEGAME_SOAK_GL_CYCLES="${2:-100}"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRIVEGAME_TESTS=ON >/dev/null
cmake --build build/test -j"$(nproc)" --target tests_soak
run=(build/test/tests_soak --gtest_filter=Soak.RandomKeysOnTheOpenGLDevice*)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "${run[@]}"
fi
exec "${run[@]}"
