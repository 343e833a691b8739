#!/bin/sh
# Records bench/data/rfb_decode/ from a real Xtigervnc showing the busy desktop
# of desk_painter: one full update per encoding. Runs itself inside a private
# network namespace (NETNS_RUN names the tool). Usage: bench/rfb_decode/record.sh BUILD_DIR (a build with
# the benchmarks, e.g. build/release).
set -e
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: record.sh BUILD_DIR}" && pwd)
if [ -z "$RFB_DECODE_IN_NETNS" ]; then
  export RFB_DECODE_IN_NETNS=1
  exec "${NETNS_RUN:-/work/shared/tools/netns-run}" "$0" "$build"
fi
port=5931
Xtigervnc :31 -rfbport $port -localhost -nolisten tcp -geometry 512x320 -depth 24 \
  -SecurityTypes None -AlwaysShared >/dev/null 2>&1 &
server=$!
painter=""
trap 'kill $painter $server 2>/dev/null || true' EXIT
sleep 2
DISPLAY=:31 QT_QPA_PLATFORM=xcb "$build/bench/rfb_decode/desk_painter" >"$build/painter.out" &
painter=$!
until grep -q painted "$build/painter.out" 2>/dev/null; do sleep 0.2; done
DISPLAY=:31 xwininfo -root >/dev/null
sleep 1
"$build/bench/rfb_decode/rfb_decode" --record 127.0.0.1:$port --data "$top/bench/data/rfb_decode"
