#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, $KAVRI_TEST_JOBS at a
# time (half the processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j"${KAVRI_TEST_JOBS:-$("$root/scripts/test-jobs.sh")}" --timeout 900
