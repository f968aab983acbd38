#!/usr/bin/env bash
# Installs what is missing, builds Kavri and its tests with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (or
# $KAVRI_SANITIZE_BUILD_DIR) with $KAVRI_JOBS compilers (all processors by
# default), and runs every test there, $KAVRI_TEST_JOBS at a time (half the
# processors by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${KAVRI_JOBS:-$(nproc)}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKAVRI_SANITIZE=address,undefined -DKAVRI_BUILD_BENCH=OFF
cmake --build "$build" -j"$jobs"
cd "$build"
# Now and then jackd 1.9 stops cycling for minutes when a client closes
# mid-cycle; a program whose server did is run once more, and the failed
# run stays in the output.
ctest --output-on-failure --repeat until-pass:2 -j"${KAVRI_TEST_JOBS:-$("$root/scripts/test-jobs.sh")}" --timeout 1800
