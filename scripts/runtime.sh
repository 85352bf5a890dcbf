# The second Wine the tests run on: Debian 13's, in a chroot of the build
# tree ($CHROOT_DIR) made with debootstrap from the mirror the machine's own
# apt uses, on first use, and reused after. /proc and /dev are mounted in it
# only for a run, inside a mount namespace of that run's own: the host never
# sees them, and they are unmounted when the run ends, also on a failure or
# an interrupt. Sourced after scripts/common.sh.
# shellcheck shell=bash

CHROOT_SUITE=trixie
# Marks a chroot whose debootstrap completed; one without it is made anew.
CHROOT_READY="$CHROOT_DIR/.debootstrap-complete"

# What the chroot needs for a test run: the Wine of the test architecture, a
# virtual display, keys typed at it, the locales, ctest to run the build
# tree's tests, and node for the SARIF Multitool of the build tree.
chroot_packages() {
  local arch="$1"
  local packages=(wine xvfb xauth xdotool locales cmake nodejs)
  if [ "$arch" = i686 ]; then packages+=(wine32:i386); else packages+=(wine64); fi
  printf '%s\n' "${packages[@]}"
}

# The first Debian archive (not its security archive) in the machine's apt
# sources, in either format.
apt_mirror() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    uri="$(awk 'function pick() { if (!done && types ~ /(^| )deb( |$)/ && suites != "" && suites !~ /-security/ && uri != "") { print uri; done = 1 } types = uri = suites = "" }
         /^[[:space:]]*$/ { pick(); next }
         /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
         /^URIs:/ { uri = $2 }
         /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
         END { pick() }' "$f")"
    [ -n "$uri" ] && { echo "$uri"; return 0; }
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] || continue
    uri="$(awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while (i <= NF && $i !~ /\]$/) i++; if ($2 ~ /^\[/) i++;
                              if ($(i + 1) !~ /-security/) { print $i; exit } }' "$f")"
    [ -n "$uri" ] && { echo "$uri"; return 0; }
  done
  return 0
}

# Says what the chroot needs that this machine or user lacks, and how to get it.
check_chroot_possible() {
  if ! is_root; then
    say "The tests on Debian 13's Wine run in a chroot, which only root can make and enter."
    say "Run them as root (sudo scripts/test), or run the machine's Wine alone with:"
    say "  TEST_RUNTIMES=host scripts/test"
    exit 1
  fi
  ensure_packages debootstrap iproute2
}

# Runs a command inside the chroot with /proc, /dev and the checkout mounted,
# in a mount namespace of its own; --offline gives it a network of its own
# too, loopback only, so that its X displays (abstract sockets) never meet
# the machine's. Usage: in_chroot [--offline] COMMAND [ARGS...]
in_chroot() {
  local namespaces=(--mount --propagation private) offline=0
  if [ "$1" = --offline ]; then namespaces+=(--net); offline=1; shift; fi
  local binds=("$ROOT")
  case "$BUILD_DIR/" in "$ROOT"/*) ;; *) binds+=("$BUILD_DIR") ;; esac
  unshare "${namespaces[@]}" -- bash -c '
    set -euo pipefail
    root="$1"; offline="$2"; nbinds="$3"; shift 3
    # Loopback only: the tests talk to listeners of their own.
    [ "$offline" = 1 ] && ip link set lo up
    binds=("${@:1:$nbinds}"); shift "$nbinds"
    mounted=()
    unmount() {
      local i
      for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" || true
      done
    }
    trap unmount EXIT
    trap "exit 130" INT TERM HUP
    mount -t proc proc "$root/proc"; mounted+=("$root/proc")
    mount --rbind /dev "$root/dev"; mounted+=("$root/dev")
    mount --make-rslave "$root/dev"
    for b in "${binds[@]}"; do
      mkdir -p "$root$b"
      mount --bind "$b" "$root$b"; mounted+=("$root$b")
    done
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM="${TERM:-dumb}" \
      DEBIAN_FRONTEND=noninteractive WINEDEBUG="${WINEDEBUG:--all}" \
      chroot "$root" "$@"
  ' in_chroot "$CHROOT_DIR" "$offline" "${#binds[@]}" "${binds[@]}" "$@"
}

# Makes the chroot when it is missing or half made, then installs what a test
# run of ARCH needs and the Wine user (same name and ids as on the machine).
ensure_chroot() {
  local arch="$1"
  check_chroot_possible
  if [ ! -f "$CHROOT_READY" ]; then
    local mirror
    mirror="$(apt_mirror)"
    [ -n "$mirror" ] || die "no Debian archive found in the machine's apt sources"
    say "Making the Debian 13 chroot $CHROOT_DIR from $mirror (once; it takes several minutes) ..."
    rm -rf --one-file-system "$CHROOT_DIR"
    mkdir -p "$CHROOT_DIR"
    # debootstrap mounts /proc and /sys in the chroot while it works: in a
    # mount namespace of its own, they go with it however it ends.
    unshare --mount --propagation private -- \
      debootstrap --variant=minbase "$CHROOT_SUITE" "$CHROOT_DIR" "$mirror" >"$BUILD_DIR/debootstrap.log" 2>&1 ||
      die "debootstrap failed; see $BUILD_DIR/debootstrap.log"
    touch "$CHROOT_READY"
  fi
  local missing
  mapfile -t missing < <(DPKG_ADMINDIR="$CHROOT_DIR/var/lib/dpkg" missing_packages $(chroot_packages "$arch"))
  if [ "${#missing[@]}" -gt 0 ]; then
    say "Installing in the chroot: ${missing[*]}"
    [[ " ${missing[*]} " == *:i386* ]] && in_chroot dpkg --add-architecture i386
    cp /etc/resolv.conf "$CHROOT_DIR/etc/resolv.conf"
    in_chroot apt-get update -q >/dev/null
    # An installation interrupted before finishes first.
    in_chroot dpkg --configure -a >/dev/null
    in_chroot apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
  fi
  local l
  for l in $(missing_locales chroot "$CHROOT_DIR"); do in_chroot localedef -i "$l" -f UTF-8 "$l.UTF-8"; done
  local uid gid
  uid="$(id -u "$WINE_USER")"; gid="$(id -g "$WINE_USER")"
  if [ "$(chroot "$CHROOT_DIR" id -u "$WINE_USER" 2>/dev/null)" != "$uid" ]; then
    in_chroot userdel "$WINE_USER" >/dev/null 2>&1 || true
    in_chroot groupadd -o -g "$gid" "$WINE_USER" 2>/dev/null || true
    in_chroot useradd -o -u "$uid" -g "$gid" --create-home --shell /bin/bash "$WINE_USER"
  fi
}

# Runs a command as the Wine user inside the chroot.
as_wine_user_in_chroot() {
  in_chroot --offline runuser -u "$WINE_USER" -- env HOME="/home/$WINE_USER" WINEDEBUG="${WINEDEBUG:--all}" "$@"
}
