#!/usr/bin/env bash
# Takes docs/convert.png: the browser's Convert dialog on the matches of a
# search of the sample volume, after a run, under Xvfb with openbox.
#
#   tools/convert-screenshot.sh          (after scripts/build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${1:-}" != "--inside-x" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-x
fi

build="${ORN_BUILD_DIR:-$root/build}"
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export ORN_CATALOG="$work/catalog.sqlite"
openbox >/dev/null 2>&1 &
sleep 1

wait_window() {
  local id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "no window named $1" >&2; exit 1; }
  echo "$id"
}

"$bin/orn-index" -q "$build/samples"
cd "$build/samples"
"$bin/orn" &
pid=$!
wid=$(wait_window "^Orvanel Image Viewer")
sleep 1
xdotool windowfocus "$wid" key ctrl+f
sleep 0.3
xdotool type --delay 20 "TARGET_NAME~GIANT"
xdotool key Return
sleep 1
xdotool key alt+b
sleep 0.3
xdotool key c
did=$(wait_window "^Convert$")
sleep 0.5
xdotool windowfocus "$did"
xdotool key alt+o ctrl+a
xdotool type --delay 10 "$work/converted"
xdotool key alt+k alt+l
sleep 0.3
xdotool key alt+v
sleep 3
import -window "$did" "$root/docs/convert.png"
xdotool key Escape
sleep 0.5
kill "$pid"
wait "$pid" || true
echo "docs/convert.png written"
