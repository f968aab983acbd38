#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kavri. Arguments go to Qt
# (for example -platform offscreen); SIGTERM or Ctrl+C closes it as File > Exit does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KAVRI_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
exec "$build/app/kavri" "$@"
