#!/bin/sh
# Installs whichever Debian packages are missing. Usage: setup.sh [build] [test] [fuzz] [lint]
set -eu

packages_for() {
    case $1 in
    build) echo g++ cmake ninja-build ;;
    test) echo libgtest-dev libgmock-dev libpcre3-dev g++-multilib qemu-user ;;
    fuzz) echo clang libclang-rt-dev ;;
    lint) echo clang-format clang-tidy python3 ;;
    *) echo "setup.sh: unknown group '$1'" >&2 && exit 2 ;;
    esac
}

if ! command -v dpkg-query >/dev/null; then
    echo "setup.sh: not a Debian system; going on with what is installed" >&2
    exit 0
fi

missing=
for group in "$@"; do
    packages=$(packages_for "$group")
    for package in $packages; do
        dpkg-query -W -f '${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' ||
            missing="$missing $package"
    done
done
[ -n "$missing" ] || exit 0

echo "Installing:$missing"
as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
