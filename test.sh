#!/bin/sh
# Installs what is missing, builds everything and runs the whole test suite.
set -e
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/deps.sh"
zefra_install_deps test
cmake -S "$here" -B "$here/build"
cmake --build "$here/build" -j"$(nproc)"
cd "$here/build"
exec ctest --output-on-failure -j"$(nproc)" --timeout 300
