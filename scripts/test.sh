#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C++ sources, builds
# and runs every test twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build. Then it makes the Debian package and checks
# it (tests/package), and runs each fuzzer for a short bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh scripts/packages.txt scripts/packages-test.txt scripts/packages-package.txt
jobs=$(nproc)
echo "== format"
scripts/format-check.sh

run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== normal build"
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== ASan + UBSan build"
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DTRIVANE_SANITIZE=ON -DTRIVANE_BENCH=OFF
echo "== Debian package"
scripts/package.sh
tests/package/package_test.sh build/package/trivane_*.deb
if [[ -x fuzz/run.sh ]]; then
    echo "== fuzzers (bounded)"
    fuzz/run.sh
fi
