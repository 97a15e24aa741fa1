#!/usr/bin/env bash
# Installs what is missing, builds Trivane for installing (build/package, with
# Debian's hardening flags and the launcher linked to the shared libraries) and
# makes the Debian package. Prints the package's path as its last line.
#   apt-get install ./build/package/trivane_*.deb   then   trivane
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh scripts/packages.txt scripts/packages-package.txt
build=build/package

# Debian's compiler and linker flags (stack protector, fortified functions,
# read-only relocations bound at start), as its own packages are built.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIVANE_TESTS=OFF \
    -DTRIVANE_BENCH=OFF -DTRIVANE_LAUNCHER_LINKING=shared >/dev/null
cmake --build "$build"
rm -f "$build"/trivane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/trivane_*.deb)
echo "$top/$package"
