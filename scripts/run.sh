#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kavri.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
echo "Kavri's libraries and tools are built. The main window comes with the application shell;"
echo "until then, try the stand-in pedal and the tests (scripts/test.sh)."
