#!/bin/sh
# Installs what is missing, builds everything and runs the whole test suite.
# With --sanitize, the build and the run are under AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/ so the plain build stays.
set -e
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/deps.sh"
zefra_install_deps test

build="$here/build"
config=""
if [ "$1" = --sanitize ]; then
    build="$here/build-sanitize"
    config="-DZEFRA_SANITIZE=ON"
    # Any finding fails the test that shows it; the programs the end-to-end
    # tests start inherit these.
    export ASAN_OPTIONS="halt_on_error=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
elif [ -n "$1" ]; then
    echo "usage: $0 [--sanitize]" >&2
    exit 2
fi

cmake -S "$here" -B "$build" $config
cmake --build "$build" -j"$(nproc)"
cd "$build"
exec ctest --output-on-failure -j"$(nproc)" --timeout 300
