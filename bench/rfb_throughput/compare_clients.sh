#!/bin/sh
# Two builds of rfb_throughput (their clients) side by side, in alternating
# rounds, against one synthetic server per shape and against Xtigervnc whose
# root window is repainted in a loop. Run it inside a private namespace:
#   ../shared/tools/netns-run bench/rfb_throughput/compare_clients.sh NEW OLD [SECONDS] [ROUNDS]
set -e
new=$1 old=$2 secs=${3:-3} rounds=${4:-4}
[ -x "$new" ] && [ -x "$old" ] || { echo "usage: $0 NEW_BINARY OLD_BINARY [SECONDS] [ROUNDS]" >&2; exit 2; }
out=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$out"' EXIT
side_by_side() { # label host:port
  for r in $(seq 1 "$rounds"); do
    printf "%-7s new " "$1"; "$new" --connect "$2" --seconds "$secs"
    printf "%-7s old " "$1"; "$old" --connect "$2" --seconds "$secs"
  done
}
for shape in full strips tiles; do
  "$new" --serve $shape --serve-seconds 3600 > "$out/serve" &
  spid=$!
  while [ ! -s "$out/serve" ]; do sleep 0.1; done
  side_by_side $shape "127.0.0.1:$(cut -d' ' -f2 "$out/serve" | head -1)"
  kill $spid; wait $spid 2>/dev/null || true
  : > "$out/serve"
done
if command -v Xtigervnc >/dev/null; then
  Xtigervnc :77 -rfbport 5977 -localhost -nolisten tcp -geometry 1920x1080 -depth 24 \
    -SecurityTypes None -AlwaysShared -desktop bench > "$out/x.log" 2>&1 &
  sleep 2
  ( while :; do DISPLAY=:77 xsetroot -solid '#204080'; DISPLAY=:77 xsetroot -solid '#c08020'; done ) \
    > /dev/null 2>&1 &
  sleep 0.5
  side_by_side xtiger 127.0.0.1:5977
fi
