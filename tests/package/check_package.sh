#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a package manager
# read: the desktop entry, the AppStream data, the icons, the manual page, the help page; then
# makes the .deb and checks its listing and its dependencies.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d /tmp/marowen-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/marowen bin/marowen-record \
         share/applications/marowen.desktop \
         share/metainfo/io.github.marowen.Marowen.metainfo.xml \
         share/icons/hicolor/scalable/apps/marowen.svg \
         share/icons/hicolor/48x48/apps/marowen.png \
         share/icons/hicolor/256x256/apps/marowen.png \
         share/man/man1/marowen.1 share/man/man1/marowen-record.1 \
         share/marowen/help/index.html \
         share/doc/marowen/copyright; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
# The program finds its help page from its own folder, installed and in the build tree.
[ -s "$prefix/bin/../share/marowen/help/index.html" ] || fail "help page not beside bin/"
[ -s "$build/src/app/../share/marowen/help/index.html" ] || fail "help page not beside the built program"
desktop-file-validate "$prefix/share/applications/marowen.desktop" || fail "desktop entry"
grep -qx 'StartupWMClass=Marowen' "$prefix/share/applications/marowen.desktop" || fail "StartupWMClass"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.marowen.Marowen.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "AppStream data"; }
for page in marowen marowen-record; do
  man -l "$prefix/share/man/man1/$page.1" >/dev/null 2>&1 || fail "manual page $page"
done
grep -qx '<project_license>GPL-3.0-or-later</project_license>' \
  <(sed 's/^ *//' "$prefix/share/metainfo/io.github.marowen.Marowen.metainfo.xml") ||
  fail "AppStream data without the licence"
grep -qx 'License: GPL-3+' "$prefix/share/doc/marowen/copyright" || fail "copyright file's licence"

# The .deb: its files and the runtime libraries its Depends names (from dpkg-shlibdeps).
(cd "$work" && cpack --config "$(realpath "$build")/CPackConfig.cmake" -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/marowen_*.deb)
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/marowen ./usr/bin/marowen-record ./usr/share/applications/marowen.desktop \
         ./usr/share/icons/hicolor/256x256/apps/marowen.png ./usr/share/man/man1/marowen.1 \
         ./usr/share/man/man1/marowen-record.1 \
         ./usr/share/doc/marowen/copyright; do
  grep -q " $f\$" <<<"$listing" || fail "not in the package: $f"
done
grep -q qt6-translations-l10n <<<"$(dpkg-deb -f "$deb" Recommends)" ||
  fail "Recommends lacks qt6-translations-l10n"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libavcodec libavformat libavdevice libswscale libpulse0 libx11-6 libxfixes3; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
