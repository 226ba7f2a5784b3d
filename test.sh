#!/bin/sh
# Installs what is missing, builds everything and runs the whole test suite.
# With --sanitize, the build and the run are under AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/ so the plain build stays.
# Every fuzz target is run over its seed corpus: by the suite itself through
# a plain driver, and where clang's libFuzzer is installed also as a libFuzzer
# program in build-fuzz/ (--fuzz installs it first).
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
elif [ "$1" = --fuzz ]; then
    zefra_install_deps fuzz
elif [ -n "$1" ]; then
    echo "usage: $0 [--sanitize | --fuzz]" >&2
    exit 2
fi

# C++ files changed on this branch (against its merge base with origin/main,
# else against HEAD: staged, unstaged and new files) must be formatted. A
# clean clone has none, and a tree outside git is not checked.
check_format() {
    git -C "$here" rev-parse --verify -q HEAD >/dev/null 2>&1 || return 0
    base="$(git -C "$here" merge-base HEAD origin/main 2>/dev/null)" || base=HEAD
    {
        git -C "$here" diff -z --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h'
        git -C "$here" ls-files -z --others --exclude-standard -- '*.cpp' '*.h'
    } | (cd "$here" && xargs -0 -r clang-format --dry-run --Werror)
}
check_format

# The libFuzzer programs over their corpora (a regression run of seconds).
fuzz_corpora() {
    command -v clang++ >/dev/null 2>&1 || return 0
    runtime="$(clang++ --print-runtime-dir 2>/dev/null)" || return 0
    [ -f "$runtime/libclang_rt.fuzzer-x86_64.a" ] || return 0
    CXX=clang++ cmake -S "$here" -B "$here/build-fuzz" -DZEFRA_FUZZ=ON
    cmake --build "$here/build-fuzz" -j"$(nproc)" --target fuzz
    (cd "$here/build-fuzz" && ctest --output-on-failure -j"$(nproc)" -L fuzz --timeout 300)
}

cmake -S "$here" -B "$build" $config
cmake --build "$build" -j"$(nproc)"
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
fuzz_corpora
