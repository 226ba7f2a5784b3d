#!/bin/sh
# Installs the Debian packages ZEFRA needs to build (and, with "test", to run
# its tests, with "fuzz" the libFuzzer build) when any is missing. Sourced by
# run.sh and test.sh.
zefra_install_deps() {
    pkgs="cmake g++ make pkg-config libgtest-dev libzip-dev"
    if [ "$1" = test ]; then
        pkgs="$pkgs attr dosfstools mtools zip unzip python3 libvterm-dev clang-format rsync time bc"
    fi
    if [ "$1" = fuzz ]; then
        pkgs="$pkgs clang libclang-rt-14-dev"
    fi
    missing=""
    for p in $pkgs; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing" >&2
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get update -qq >&2 || true
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >&2
}
