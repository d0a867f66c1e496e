#!/usr/bin/env bash
# `make package-test`: installs the built Debian package with apt into a clean Debian 12 made by
# debootstrap, then starts the installed program as an unprivileged user with a fresh home under
# Xvfb (tests/package/first-start.sh). Downloads the base system and the package's dependencies
# from the Debian mirror: a few minutes, so it is not part of `make test`. Run as root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build}
[ "$(id -u)" -eq 0 ] || { echo "package-test needs root (debootstrap, chroot)" >&2; exit 1; }
"$root/scripts/build.sh" test
work=$(mktemp -d /tmp/quillmark-chroot.XXXXXX)
R=$work/root
cleanup() {
  for m in "$R/dev/pts" "$R/dev" "$R/proc"; do mountpoint -q "$m" && umount -l "$m"; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
step() { echo "== $* ($(date +%T))"; }

step "package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/quillmark_*.deb)

step "debootstrap bookworm"
# Without the mirror there is no clean system to install into; the package's contents and its
# first start are still checked by `make test` (PackageTest).
if ! timeout 10 bash -c '(exec 3<>/dev/tcp/deb.debian.org/80)' 2>/dev/null; then
  echo "SKIPPED: deb.debian.org is not reachable, so no clean Debian 12 can be made here"; exit 0
fi
debootstrap --variant=minbase bookworm "$R" >"$work/debootstrap.log" 2>&1 || { tail -n 30 "$work/debootstrap.log"; exit 1; }
mount -t proc proc "$R/proc"; mount --bind /dev "$R/dev"; mount --bind /dev/pts "$R/dev/pts"
cp /etc/resolv.conf "$R/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' > "$R/usr/sbin/policy-rc.d"; chmod 755 "$R/usr/sbin/policy-rc.d"
in_root() { chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$R/tmp/"
in_root apt-get update -qq
in_root apt-get install -y -qq "./tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log"; exit 1; }
in_root dpkg-query -W -f='${Status}\n' quillmark libqt6sql6-sqlite qt6-qpa-plugins | grep -vx 'install ok installed' \
  && { echo "FAIL: the package or what it recommends is not installed" >&2; exit 1; }

step "first start"
in_root apt-get install -y -qq --no-install-recommends xvfb xdotool x11-utils sqlite3 >"$work/apt-tools.log" 2>&1 \
  || { tail -n 30 "$work/apt-tools.log"; exit 1; }
cp "$root/tests/package/first-start.sh" "$R/tmp/first-start.sh"
in_root /tmp/first-start.sh /usr/bin/quillmark /tmp/qm-start /usr
step "done"
