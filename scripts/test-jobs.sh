#!/usr/bin/env bash
# Prints how many test programs to run at once: half the processors this
# machine lets us use (a container's CPU quota included), at least one. Each
# port test runs its own JACK server in step with its clients; with every
# processor busy, a client held up past the server's time-out leaves that
# server stalled for good.
set -euo pipefail
cpus=$(nproc)
if [[ -r /sys/fs/cgroup/cpu.max ]]; then
  read -r quota period < /sys/fs/cgroup/cpu.max
  if [[ $quota != max && $period -gt 0 ]]; then
    allowed=$(( (quota + period - 1) / period ))
    (( allowed < cpus )) && cpus=$allowed
  fi
fi
jobs=$(( cpus / 2 ))
(( jobs < 1 )) && jobs=1
echo "$jobs"
