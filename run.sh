#!/bin/sh
# Builds ZEFRA when needed and runs it: ./run.sh [zefra arguments]
set -e
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/deps.sh"
zefra_install_deps
if [ ! -f "$here/build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$here/build" >&2
fi
# The build's progress goes to standard error, so a first build that takes
# minutes shows it is working; standard output is the program's own.
cmake --build "$here/build" --target zefra -j"$(nproc)" >&2
exec "$here/build/zefra" "$@"
