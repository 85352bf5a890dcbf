# Shared by scripts/build, scripts/test, scripts/demo and scripts/bench: the
# machine's prerequisites, the unprivileged user that runs Wine, the build
# trees, and the build tree's own Wine prefix, its wineserver and a virtual
# display.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# The product is the 32-bit build; where the kernel cannot run 32-bit code
# (no IA-32 emulation), the tests run a 64-bit build of the same sources.
PRODUCT_TREE="$BUILD_DIR/i686"
# The Debian 13 system the tests run on a second time (scripts/runtime.sh);
# root's, never handed to the Wine user.
CHROOT_DIR="$BUILD_DIR/chroot"
WINE_USER="${WINE_USER:-setupwine}"
export WINEDEBUG="${WINEDEBUG:--all}"

# Locales the tests run processes under (Wine takes its system locale from them).
TEST_LOCALES=(en_US en_GB it_IT de_DE es_ES fr_FR nl_NL)

say() { printf '%s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }
is_root() { [ "$(id -u)" -eq 0 ]; }

# Debian packages each command needs.
BUILD_PACKAGES=(cmake make g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest nlohmann-json3-dev)
RUN_PACKAGES=(wine wine32:i386 wine64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 xvfb xauth xdotool locales)
DEMO_PACKAGES=(x11-apps imagemagick)
SIGN_PACKAGES=(osslsigncode openssl)
BENCH_PACKAGES=(time)

# npm packages the tests use, at fixed versions, installed into the build
# tree: the SARIF Multitool validates MediumCheck.exe's SARIF log.
NODE_TOOLS_DIR="$BUILD_DIR/node-tools"
NODE_PACKAGES=(@microsoft/sarif-multitool@5.7.0 @microsoft/sarif-multitool-linux@5.7.0)
SARIF_MULTITOOL="$NODE_TOOLS_DIR/node_modules/@microsoft/sarif-multitool"

# Those of the given packages that are not installed; in the system whose
# package database is $DPKG_ADMINDIR when that is set (a chroot's).
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query ${DPKG_ADMINDIR:+--admindir="$DPKG_ADMINDIR"} -W -f='${Status}' "$p" 2>/dev/null |
      grep -q 'install ok installed' || printf '%s\n' "$p"
  done
}

# Installs what is missing when run as root; otherwise names the commands.
ensure_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  local need_i386=0 p
  for p in "${missing[@]}"; do [[ "$p" == *:i386 ]] && need_i386=1; done
  if ! is_root; then
    say "Missing packages: ${missing[*]}"
    say "Install them as root with:"
    [ "$need_i386" -eq 1 ] && say "  dpkg --add-architecture i386"
    say "  apt-get update"
    say "  apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
  if [ "$need_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  say "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# node and npm: Debian's packages, unless both commands are there already
# (NodeSource's nodejs, say, which brings its own npm and conflicts with Debian's).
ensure_node() {
  command -v node >/dev/null && command -v npm >/dev/null && return 0
  ensure_packages nodejs npm
}

# NODE_PACKAGES in NODE_TOOLS_DIR, installed by the Wine user when they are
# not there at their versions.
ensure_node_tools() {
  ensure_node
  as_wine_user mkdir -p "$NODE_TOOLS_DIR"
  as_wine_user npm ls --prefix "$NODE_TOOLS_DIR" "${NODE_PACKAGES[@]}" >/dev/null 2>&1 && return 0
  say "Installing with npm: ${NODE_PACKAGES[*]}"
  as_wine_user npm install --prefix "$NODE_TOOLS_DIR" --save-exact --no-audit --no-fund "${NODE_PACKAGES[@]}" \
    >/dev/null
}

# The test locales that `locale -a` does not list, run through COMMAND
# (chroot DIR, say) when one is given. Usage: missing_locales [COMMAND...]
missing_locales() {
  local have l
  have="$("$@" locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')"
  for l in "${TEST_LOCALES[@]}"; do
    grep -qx "$(echo "$l.utf8" | tr '[:upper:]' '[:lower:]')" <<<"$have" || printf '%s\n' "$l"
  done
}

# Wine handles non-ASCII file names only under a UTF-8 locale, and takes the
# system language from the locale: generate the ones the tests use.
ensure_locales() {
  local missing l
  mapfile -t missing < <(missing_locales)
  [ "${#missing[@]}" -eq 0 ] && return 0
  if ! is_root; then
    say "Missing locales: ${missing[*]}. Generate them as root with:"
    for l in "${missing[@]}"; do say "  localedef -i $l -f UTF-8 $l.UTF-8"; done
    exit 1
  fi
  for l in "${missing[@]}"; do localedef -i "$l" -f UTF-8 "$l.UTF-8"; done
}

# The Wine user, created when it is missing (root only).
create_wine_user() {
  id -u "$WINE_USER" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$WINE_USER"
}

# Under root, Wine lets a copy overwrite a read-only file, which Windows
# refuses: Wine runs as an ordinary user. Root creates that user and hands it
# the build tree but the chroot; anyone else runs Wine as themselves.
ensure_wine_user() {
  is_root || return 0
  create_wine_user
  mkdir -p "$BUILD_DIR"
  find "$BUILD_DIR" -path "$CHROOT_DIR" -prune -o -exec chown -h "$WINE_USER": {} +
  runuser -u "$WINE_USER" -- test -r "$ROOT/CMakeLists.txt" ||
    die "user $WINE_USER cannot read $ROOT; place the checkout where other users can read it"
}

# A checkout the Wine user cannot read (under /root, say) is copied to a
# readable place, and the calling script runs again from there.
# Usage: run_from_readable_copy SCRIPT_NAME "$@"
run_from_readable_copy() {
  local script="$1"; shift
  is_root || return 0
  create_wine_user
  runuser -u "$WINE_USER" -- test -r "$ROOT/CMakeLists.txt" && return 0
  local copy=/var/tmp/setup-launcher
  say "User $WINE_USER cannot read $ROOT: working on a copy in $copy."
  mkdir -p "$copy"
  find "$copy" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
  tar -C "$ROOT" --exclude=./build -cf - . | tar -C "$copy" -xf -
  chmod -R a+rX "$copy"
  exec "$copy/scripts/$script" "$@"
}

# Runs a command as the Wine user (or as the caller when not root).
as_wine_user() {
  if is_root; then
    runuser -u "$WINE_USER" -- env HOME="$(getent passwd "$WINE_USER" | cut -d: -f6)" \
      PATH="$PATH" WINEDEBUG="$WINEDEBUG" "$@"
  else
    "$@"
  fi
}

# i686 when this machine executes 32-bit code (wine32's loader needs it),
# x86_64 otherwise. TEST_ARCH in the environment overrides the choice.
test_arch() {
  if [ -n "${TEST_ARCH:-}" ]; then echo "$TEST_ARCH"
  elif /lib/ld-linux.so.2 --version >/dev/null 2>&1; then echo i686
  else echo x86_64
  fi
}

# configure_and_build ARCH [CMAKE_ARGS...]: builds $BUILD_DIR/ARCH.
configure_and_build() {
  local arch="$1"; shift
  cmake -S "$ROOT" -B "$BUILD_DIR/$arch" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$arch-w64-mingw32.cmake" "$@" >/dev/null
  cmake --build "$BUILD_DIR/$arch" -j "$(nproc)"
}

# build_for_wine ARCH [TARGET...]: as the Wine user, builds the product tree
# (i686) and the tree whose programs Wine runs (ARCH; on the i686 path the
# same tree), both with the tests, then TARGETs in the ARCH tree.
build_for_wine() {
  as_wine_user env BUILD_DIR="$BUILD_DIR" bash -c \
    'set -euo pipefail; source "$0/scripts/common.sh"; build_trees "$@"' "$ROOT" "$@"
}

# build_for_wine's work, as the user it runs as.
build_trees() {
  local arch="$1"; shift
  local target
  configure_and_build i686 -DBUILD_TESTING=ON -DWINE_TESTS="$([ "$arch" = i686 ] && echo ON || echo OFF)" \
    -DSARIF_MULTITOOL="$SARIF_MULTITOOL"
  [ "$arch" = i686 ] || configure_and_build "$arch" -DBUILD_TESTING=ON -DWINE_TESTS=ON -DSARIF_MULTITOOL="$SARIF_MULTITOOL"
  for target in "$@"; do cmake --build "$BUILD_DIR/$arch" --target "$target"; done
}
