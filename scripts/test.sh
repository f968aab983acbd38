#!/usr/bin/env bash
# Installs what is missing, builds everything with $KAVRI_JOBS compilers (all
# processors by default), and runs every test, $KAVRI_TEST_JOBS at a time
# (half the processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cd "$build"
# Now and then jackd 1.9 stops cycling for minutes when a client closes
# mid-cycle; a program whose server did is run once more, and the failed
# run stays in the output.
ctest --output-on-failure --repeat until-pass:2 -j"${KAVRI_TEST_JOBS:-$("$root/scripts/test-jobs.sh")}" --timeout 900
