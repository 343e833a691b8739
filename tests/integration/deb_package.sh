#!/bin/sh
# Builds the Debian package of a build tree with CPack and checks its control
# fields and its files. Arguments: the build tree, and a folder to keep the
# package in (none: it goes with the check).
set -eu
build=$1
keep=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/tuvi_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | awk '{print $6}' | sort > "$work/files"
cat "$work/files"
for f in ./usr/bin/tuvi ./usr/bin/quib-serve ./usr/share/applications/org.tuvi.tuvi.desktop \
  ./usr/share/metainfo/org.tuvi.tuvi.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.tuvi.tuvi.svg \
  ./usr/share/icons/hicolor/64x64/apps/org.tuvi.tuvi.png \
  ./usr/share/icons/hicolor/128x128/apps/org.tuvi.tuvi.png \
  ./usr/share/icons/hicolor/256x256/apps/org.tuvi.tuvi.png \
  ./usr/share/tuvi/examples/media_remote/quib.js; do
  grep -qx "$f" "$work/files" || fail "not in the package: $f"
done
grep -v '^\./usr/' "$work/files" | grep -qv '^\./$' && fail "files outside /usr"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6svg6 libqt6qml6 \
  libqt6uitools6 libnettle8 libsdl2-2.0-0 libturbojpeg0 zlib1g; do
  echo "$depends" | grep -q "\b$lib\b" || fail "Depends has no $lib: $depends"
done
[ "$(dpkg-deb --field "$deb" Package)" = tuvi ] || fail "package name"
dpkg-deb --field "$deb" Recommends | grep -q qt6-wayland || fail "qt6-wayland not recommended"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$deb" "$keep/"
fi
