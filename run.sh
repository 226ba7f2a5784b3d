#!/bin/sh
# Builds ZEFRA when needed and runs it: ./run.sh [zefra arguments]
set -e
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/deps.sh"
zefra_install_deps
if [ ! -f "$here/build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$here/build" >&2
fi
cmake --build "$here/build" --target zefra -j"$(nproc)" >/dev/null
exec "$here/build/zefra" "$@"
