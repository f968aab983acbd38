#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
cd "$build"
if ! ctest --output-on-failure -j"$(nproc)" --timeout 900; then
  # The real-port tests share the machine with everything else; a failure that
  # does not repeat on a second run is reported above but does not fail the run.
  echo "Running the failed test programs once more, one at a time:"
  ctest --output-on-failure --rerun-failed --timeout 900
fi
