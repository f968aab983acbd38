#!/usr/bin/env bash
# Installs what is missing, builds Kavri with its artwork (res.rcc) and the
# stand-in pedal, and starts it; the tests and benchmarks are left to
# scripts/test.sh. $KAVRI_JOBS compilers (all processors by default).
# Arguments go to Qt (for example -platform offscreen); SIGTERM or Ctrl+C
# closes it as File > Exit does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh" kavri kavri-pedalsim
exec "$build/app/kavri" "$@"
