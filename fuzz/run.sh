#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting
# from the seed inputs in fuzz/corpus/<name>/.
#
#   fuzz/run.sh [SECONDS_PER_TARGET]     (default 20)
#
# Environment: FUZZ_BUILD_DIR (default build-fuzz in the repository).
# Exits non-zero when a target crashes; the input that did it is kept as
# $FUZZ_BUILD_DIR/artifacts/<target>-crash-*, and can be replayed with
#   $FUZZ_BUILD_DIR/<target> <that file>
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-20}
build=${FUZZ_BUILD_DIR:-$here/../build-fuzz}

mkdir -p "$build"
cmake -S "$here" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target fuzzers

mkdir -p "$build/artifacts"
status=0
for target in "$build"/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] || continue
    name=$(basename "$target")
    work=$(mktemp -d)
    seeds="$here/corpus/${name#fuzz_}"
    if [ -d "$seeds" ]; then cp -r "$seeds"/. "$work"/; fi
    log="$build/$name.log"
    if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "$work" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
        echo "$name: ${runs:-?} inputs in ${seconds}s, no failure"
    else
        echo "$name: FAILED (log: $log)"
        tail -n 40 "$log"
        status=1
    fi
    rm -rf "$work"
done
exit $status
