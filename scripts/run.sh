#!/usr/bin/env bash
# Installs what is missing, builds, stages ./stage and starts Trivane there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh scripts/packages.txt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIVANE_TESTS=OFF -DTRIVANE_BENCH=OFF >/dev/null
cmake --build build/release
scripts/stage.sh build/release stage
cd stage
exec ./trivane "$@"
