#!/bin/sh
# Installs a build tree below a temporary prefix, runs the installed programs from
# another folder with a home of their own, and validates the desktop entry and the
# metainfo. Arguments: the build tree.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install_tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
( cd "$prefix" && find . -type f | sort ) > "$work/files"
cat "$work/files"
for f in ./bin/tuvi ./bin/quib-serve \
  ./share/applications/org.tuvi.tuvi.desktop ./share/metainfo/org.tuvi.tuvi.metainfo.xml \
  ./share/icons/hicolor/scalable/apps/org.tuvi.tuvi.svg \
  ./share/icons/hicolor/64x64/apps/org.tuvi.tuvi.png \
  ./share/icons/hicolor/128x128/apps/org.tuvi.tuvi.png \
  ./share/icons/hicolor/256x256/apps/org.tuvi.tuvi.png \
  ./share/tuvi/examples/media_remote/quib.js ./share/tuvi/examples/knob_factory/quib.ui; do
  grep -qx "$f" "$work/files" || fail "not installed: $f"
done
for size in 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x$size/apps/org.tuvi.tuvi.png" |
    grep -q "$size x $size" || fail "icon of $size pixels has another size"
done

# The installed programs, from elsewhere, with a home that stays empty.
mkdir "$work/home" "$work/elsewhere"
mkdir -m 700 "$work/runtime"
cd "$work/elsewhere"
run() { env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=0 "$@"; }
version=$(run "$prefix/bin/tuvi" --version)
echo "$version"
echo "$version" | grep -q '^tuvi [0-9]' || fail "tuvi --version printed: $version"
run "$prefix/bin/tuvi" --list-modules > "$work/modules" || fail "tuvi --list-modules failed"
grep -q 'orvel_vnc/orvel_vnc_module' "$work/modules" || fail "no VNC module listed"
grep -q 'no scene in this build' "$work/modules" && fail "a module has no scene"
run "$prefix/bin/tuvi" --help | grep -qx "User data (etc/ saved state, tmp/ temporary files): $work/home/.local/share/tuvi/" ||
  fail "tuvi --help does not name the data folder"
run "$prefix/bin/quib-serve" 2>&1 | grep -q '^usage: quib-serve' || fail "quib-serve gave no usage"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the programs wrote into the working folder"
[ -z "$(find "$work/home" -mindepth 1 -not -type d)" ] ||
  fail "the programs wrote below the home: $(find "$work/home" -mindepth 1)"

desktop-file-validate "$prefix/share/applications/org.tuvi.tuvi.desktop"
echo "desktop-file-validate: ok"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.tuvi.tuvi.metainfo.xml"
appstreamcli validate-tree --no-net "$prefix"
