#!/usr/bin/env bash
# Configures and builds Kavri into build/ (or $KAVRI_BUILD_DIR) with
# $KAVRI_JOBS compilers (all processors by default): the targets named as
# arguments, or everything (tests and benchmarks included) without any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_BUILD_DIR:-$root/build}
jobs=${KAVRI_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if (($#)); then
  cmake --build "$build" -j"$jobs" --target "$@"
else
  cmake --build "$build" -j"$jobs"
fi
