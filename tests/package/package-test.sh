#!/usr/bin/env bash
# package-test.sh BUILD_DIR SOURCE_DIR: makes the Debian package of the build, checks its control
# fields, its file list, the menu entry and the icons, then starts the program unpacked from it
# (first-start.sh). Quick enough for every test run; package-chroot.sh installs it on a clean
# Debian 12 instead.
set -euo pipefail
build=$1 src=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/quillmark-package.XXXXXX)
chmod 755 "$work"   # the program runs as an unprivileged user when we are root
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/quillmark_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = quillmark ] || fail "package name $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
depends=$(field Depends) recommends=$(field Recommends)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqscintilla2-qt6-15 libsodium23 libqt6keychain1 libsecret-1-0 qt6-qpa-plugins; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
for p in libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc libqt6sql6-ibase; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$recommends" || fail "Recommends lacks $p: $recommends"
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" && fail "$p is a Depends: a user could not leave that driver out"
done

# Every file the package holds, and no other.
sizes="16 22 24 32 48 64 128 256"
expected=$( { echo ./usr/bin/quillmark; echo ./usr/share/quillmark/dbxdrivers.ini
  echo ./usr/share/applications/quillmark.desktop; echo ./usr/share/icons/hicolor/scalable/apps/quillmark.svg
  for s in $sizes; do echo "./usr/share/icons/hicolor/${s}x$s/apps/quillmark.png"; done; } | sort)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$actual" = "$expected" ] || fail "file list differs:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /')"
dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/quillmark" && $1 != "-rwxr-xr-x" {exit 1}' || fail "executable mode"

root=$work/root
dpkg-deb -x "$deb" "$root"
cmp -s "$root/usr/share/quillmark/dbxdrivers.ini" "$src/data/dbxdrivers.ini" || fail "driver definitions differ from data/"
desktop=$root/usr/share/applications/quillmark.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
for line in 'Name=Quillmark' 'GenericName=SQL query tool' 'Categories=Development;Database;' 'Exec=quillmark' 'Icon=quillmark'; do
  grep -qxF "$line" "$desktop" || fail "the menu entry lacks $line"
done
for s in $sizes; do
  file "$root/usr/share/icons/hicolor/${s}x$s/apps/quillmark.png" | grep -q "PNG image data, $s x $s," || fail "icon ${s}x$s"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/quillmark.svg" || fail "the scalable icon is no SVG"

# make install's rules honour DESTDIR and another prefix; the program finds its data relative to bin/.
DESTDIR=$work/dest cmake --install "$build" --prefix /opt/qm >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/quillmark share/quillmark/dbxdrivers.ini share/applications/quillmark.desktop share/icons/hicolor/48x48/apps/quillmark.png; do
  [ -f "$work/dest/opt/qm/$f" ] || fail "DESTDIR install lacks /opt/qm/$f"
done

"$here/first-start.sh" "$root/usr/bin/quillmark" "$work/start" "$root/usr"
echo "package $(basename "$deb"): control fields, files and first start checked"
