#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, when they are missing.
# Usage: tools/install-deps.sh GROUP...   (groups: build test python browser recipes bench fuzz
#        valgrind tidy windows)
# The other scripts in tools/ call it for their own groups unless ORVANTA_DEPS_READY is set, as the
# Makefile sets it after one call for all the groups of its goals.
set -euo pipefail

packages=()
for group in "$@"; do
  case "$group" in
    build)    packages+=(g++ make cmake pkg-config coinor-libcbc-dev zlib1g-dev) ;;
    test)     packages+=(libgtest-dev libgmock-dev locales parallel glpk-utils coinor-cbc) ;;
    python)   packages+=(pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas
                         python3-matplotlib python3-tqdm) ;;
    # The study report's page opened in a real browser by the module's tests.
    browser)  packages+=(chromium) ;;
    # The README's recipes for several machines: an sshd and a one-node Slurm cluster in a test.
    recipes)  packages+=(openssh-server openssh-client rsync parallel slurm-wlm munge util-linux) ;;
    bench)    packages+=(libbenchmark-dev coinor-cbc coinor-clp python3-scipy glpk-utils) ;;
    fuzz)     packages+=(clang libclang-rt-dev) ;;
    valgrind) packages+=(valgrind) ;;
    tidy)     packages+=(clang-tidy cppcheck) ;;
    windows)  packages+=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "Please install these Debian packages first (as root): apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
