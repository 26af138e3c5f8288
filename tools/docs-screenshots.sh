#!/usr/bin/env bash
# Takes the README's screenshots (docs/browser.png, docs/viewer.png,
# docs/search.png) of the real program on a virtual X server, in the sample
# volume.
#
#   tools/docs-screenshots.sh            (after scripts/build)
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
cd "$build/samples"

# The first window whose title matches, waited for up to 20 s.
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

# The sample volume indexed into a catalog of this run's own, for the search.
export ORN_CATALOG="$work/catalog.sqlite"
"$bin/orn-index" -q "$build/samples"

# Started on the banded giant: the viewer opens on it, the browser behind it
# with its cell selected.
"$bin/orn" "$build/samples/GIANT01.IMQ" &
pid=$!
wid=$(wait_window "^Orvanel Image Viewer")
vid=$(wait_window "GIANT01")
sleep 1
"$bin/orn-test-xclose" "$vid"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
bx=$X
by=$Y

# The first thumbnail's frame: the top left of the pure blue pixels right of
# the left column.
import -window "$wid" "$work/grid.png"
read -r gx gy < <(convert "$work/grid.png" -crop "+200+0" +repage -alpha off \
  -fill black +opaque "rgb(0,0,255)" -fill white -opaque "rgb(0,0,255)" -trim \
  -format "%X %Y\n" info: | tr -d +)
gx=$((gx + 200))

cell() { echo "$((bx + gx + 50 + 116 * $1)) $((by + gy + 50 + 116 * $2))"; }
import -window "$wid" "$root/docs/browser.png"

# Open it in the viewer again (Enter in the grid), large enough for the
# histogram panel beside the image; stretch it automatically (H, then Alt+A
# for Auto), park the magnifier at the left and point at the storm, so that
# the status bar reads the pixel there.
xdotool windowfocus "$wid" key Return
vid=$(wait_window "GIANT01")
sleep 1
xdotool windowmove "$vid" 0 0 windowsize "$vid" 1100 760
sleep 1
xdotool windowfocus "$vid" key h
sleep 0.5
xdotool key alt+a z l
eval "$(xdotool getwindowgeometry --shell "$vid")"
# The image starts below the 27-pixel tool bar; the storm is near line 554,
# sample 383.
xdotool mousemove "$((X + 379))" "$((Y + 577))"
sleep 0.3
xdotool mousemove "$((X + 382))" "$((Y + 580))"
sleep 1
import -window "$vid" "$root/docs/viewer.png"

"$bin/orn-test-xclose" "$vid"
sleep 1

# A search of the catalog: the giants, sorted by filter, the first selected.
xdotool windowfocus "$wid" key ctrl+f
sleep 0.3
xdotool type --delay 20 "TARGET_NAME~GIANT"
xdotool key Return
sleep 0.5
xdotool key alt+y ctrl+a
xdotool type --delay 20 "FILTER_NAME"
xdotool key Return
sleep 1
read -r cx cy < <(cell 0 0)
xdotool mousemove "$cx" "$cy" click 1
sleep 1
import -window "$wid" "$root/docs/search.png"

"$bin/orn-test-xclose" "$wid"
wait "$pid"
echo "docs/browser.png, docs/viewer.png and docs/search.png written"
