#!/usr/bin/env bash
# Whole-program benchmark: the program beside a bare WebKitGTK window, interleaved, one run.
# Builds the program's end-to-end variant and the bare window, then runs the harness on its own
# display, in a network namespace of its own when it can make one (so that nothing else on the
# machine can hold or answer 127.0.0.1:47800).
#
#   bench/run-startup.sh [--no-build] [harness options: --rounds N --warmup N --json FILE ...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=1
if [[ ${1:-} == --no-build ]]; then build=0; shift; fi
if ((build)); then
  cmake --preset e2e >/dev/null
  cmake --build --preset e2e -j4 --target solvari-film kabuk-webkit
  cmake --preset bench >/dev/null
  cmake --build --preset bench -j4 --target kabuk-bare-window kabuk-bench-page-scripts
fi

harness=(python3 "$root/bench/harness/whole_program.py"
         --program "$root/build/e2e/solvari-film" --bare "$root/build/bench/kabuk-bare-window"
         --page-scripts "$root/build/bench/kabuk-bench-page-scripts" "$@")
export KABUK_TEST_DISPLAY=${KABUK_TEST_DISPLAY:-71}

if [[ $(id -u) -eq 0 ]] && unshare --net true 2>/dev/null; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$0" "$@"' \
    "$root/scripts/with-display" "${harness[@]}"
fi
exec "$root/scripts/with-display" "${harness[@]}"
