#!/usr/bin/env bash
# Prints how long the program takes from its start until its window is shown on a fresh X
# server, over several runs: start-up must stay well under 300 ms.
# Usage: tools/startup-time.sh [path/to/ondara] [runs]
set -euo pipefail
program=${1:-build/app/ondara}
runs=${2:-5}
display=:$((90 + RANDOM % 100))

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do DISPLAY=$display xprop -root >/dev/null 2>&1 && break; sleep 0.1; done

# Qt also makes a never-mapped window of the same name: look at each one named Ondara.
shown() {
    local id
    for id in $(DISPLAY=$1 xwininfo -root -children 2>/dev/null | awk '/"Ondara"/ { print $1 }'); do
        DISPLAY=$1 xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && return 0
    done
    return 1
}

for run in $(seq "$runs"); do
    start=$(date +%s%N)
    DISPLAY=$display "$program" >/dev/null 2>&1 &
    pid=$!
    until shown "$display"; do
        sleep 0.002
    done
    shown=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "run $run: $(( (shown - start) / 1000000 )) ms to the window shown"
done
