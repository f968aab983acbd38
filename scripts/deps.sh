#!/usr/bin/env bash
# Installs the Debian packages Kavri needs to build, run and test, when missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config git
  qtbase5-dev qtbase5-dev-tools libfontconfig-dev
  librtmidi-dev
  libgtest-dev libgmock-dev
  jackd2 libjack-jackd2-dev
  python3
  openssl
  fonts-dejavu-core
  # clang with its sanitizer and libFuzzer runtimes: scripts/test-sanitizers.sh, tests/fuzz
  clang libclang-rt-dev
  # the brace check: scripts/check_braces.py
  clang-tidy clang-tools clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
