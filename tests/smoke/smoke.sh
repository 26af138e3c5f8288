#!/usr/bin/env bash
# Smoke test of the real program: starts orn under a virtual X server in a
# freshly generated sample folder (with two oddly named copies: one whose name
# holds "[*]", one whose name is not valid UTF-8), waits for its window,
# checks on a screenshot that thumbnails were drawn, opens every file in the
# viewer and checks each caption is exactly its path, closes the window as a
# person would and checks what the settings file then holds.
#
#   smoke.sh BIN_DIR WORK_DIR
# (it runs itself again with --inside-x under the virtual X server)
set -euo pipefail

fail() { echo "smoke: $*" >&2; exit 1; }

inside_x() {
  cd "$work/samples"
  "$bin/orn" >"$work/orn.log" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 1 150); do
    wid=$(xdotool search --name "^Orvanel Image Viewer" 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "orn ended before showing its window: $(cat "$work/orn.log")"
    sleep 0.2
  done
  [ -n "$wid" ] || fail "no browser window appeared"

  # Room for every cell: four rows under the search box.
  xdotool windowsize --sync "$wid" 900 720 || true
  sleep 0.5
  # The grid is the window's client area right of the left column with its
  # splitter (195 pixels), below the menu bar and the search row (44), left of
  # the scroll bar (16) and above the status line (16). (No window manager
  # frames the window here, so xdotool's place for it is its own.)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  grid="$((WIDTH - 195 - 16))x$((HEIGHT - 44 - 16))+$((X + 195))+$((Y + 44))"
  drawn=""
  for _ in $(seq 1 100); do
    import -window root "$work/browser.png"
    # Thumbnails are framed in pure blue, each frame one outline hugging its
    # picture (smaller than the cell when the picture is not square).
    frames=$(convert "$work/browser.png" -crop "$grid" +repage -alpha off -fill black \
             +opaque "rgb(0,0,255)" -fill white -opaque "rgb(0,0,255)" \
             -define connected-components:verbose=true -connected-components 8 null: |
             awk '$NF == "srgb(255,255,255)" && $4 >= 40 { n++ } END { print n + 0 }')
    # The panel alone has a colour or two; decoded thumbnails have many grey levels.
    colours=$(convert "$work/browser.png" -crop "$grid" -format "%k" info:)
    if [ "$frames" -eq "$count" ] && [ "$colours" -ge 64 ]; then
      drawn=yes
      break
    fi
    sleep 0.2
  done
  [ -n "$drawn" ] || fail "not every thumbnail in the grid (frames: $frames of $count, colours: $colours)"
  echo "smoke: $frames thumbnails drawn ($colours colours in the grid)"

  # Captions are exactly the windows' own: nothing appended.
  title=$(xprop -id "$wid" -notype _NET_WM_NAME | sed 's/^[^=]*= "\(.*\)"$/\1/')
  [ "$title" = "Orvanel Image Viewer" ] || fail "the browser's caption is '$title'"

  # Every file opens by its own bytes, and the viewer's caption is its path,
  # literally. The grid's cells, left to right, top to bottom, from the first
  # thumbnail's frame: the top left of every pure blue pixel in the grid (-crop
  # keeps the screen's offsets, which -trim then reports).
  read -r left top < <(convert "$work/browser.png" -crop "$grid" -alpha off -fill black \
    +opaque "rgb(0,0,255)" -fill white -opaque "rgb(0,0,255)" -trim -format "%X %Y\n" info: |
    tr -d +)
  columns=$(( (WIDTH - 195 - 16) / 116 ))
  : >"$work/captions.txt"
  for cell in $(seq 0 $((count - 1))); do
    xdotool mousemove $((left + 50 + 116 * (cell % columns))) $((top + 50 + 116 * (cell / columns))) \
      click --repeat 2 --delay 80 1
    vid=""
    for _ in $(seq 1 50); do
      vid=$(xdotool search --name "/samples/" 2>/dev/null | head -1 || true)
      [ -n "$vid" ] && break
      sleep 0.2
    done
    [ -n "$vid" ] || fail "cell $cell opened no viewer"
    xprop -id "$vid" -notype _NET_WM_NAME | sed 's/^[^=]*= "\(.*\)"$/\1/' >>"$work/captions.txt"
    "$bin/orn-test-xclose" "$vid"
    for _ in $(seq 1 50); do
      [ -z "$(xdotool search --name "/samples/" 2>/dev/null || true)" ] && break
      sleep 0.2
    done
  done
  sort -u -o "$work/captions.txt" "$work/captions.txt"
  grep -qxF "$work/samples/T[*]1.IMQ" "$work/captions.txt" || fail "no caption T[*]1.IMQ: $(cat "$work/captions.txt")"
  grep -qxF "$work/samples/caf$(printf '\xef\xbf\xbd').imq" "$work/captions.txt" ||
    fail "the file named with a Latin-1 byte did not open: $(cat "$work/captions.txt")"
  [ "$(wc -l <"$work/captions.txt")" -eq "$count" ] || fail "not every file opened"
  echo "smoke: $count files opened, each caption its path"

  "$bin/orn-test-xclose" "$wid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "orn did not close"; }
  wait "$pid" || fail "orn exited with status $?: $(cat "$work/orn.log")"
}

if [ "$1" = "--inside-x" ]; then
  bin="$2"
  work="$3"
  # Every file is a cell, but a detached label whose data file is beside it:
  # that pair is one cell, its data file's.
  count=$(find "$work/samples" -maxdepth 1 -type f ! -name "*.LBL" | wc -l)
  while read -r label; do
    [ -f "${label%.LBL}.IMG" ] || count=$((count + 1))
  done < <(find "$work/samples" -maxdepth 1 -type f -name "*.LBL")
  inside_x
  exit 0
fi

bin="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/config" "$work/samples"
export XDG_CONFIG_HOME="$work/config"
export LC_ALL=C.UTF-8  # captions are read back as UTF-8
unset QT_QPA_PLATFORM  # the real X platform, not offscreen
"$bin/orn-samplegen" "$work/samples" >/dev/null
cp "$work/samples/MOON03.IMQ" "$work/samples/T[*]1.IMQ"
cp "$work/samples/ICE09.IMQ" "$work/samples/caf$(printf '\xe9').imq"
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-x "$bin" "$work"

ini="$work/config/OrvanelView.ini"
[ -f "$ini" ] || fail "no settings file at $ini"
grep -q "^LastVersion=1.0.0.104$" "$ini" || fail "no LastVersion in $ini"
section=$(sed -n '/^\[MDIWindow\]/,/^\[/p' "$ini")
for key in Left Top Width Height WindowState; do
  echo "$section" | grep -q "^$key=-\?[0-9]\+$" || fail "MDIWindow has no $key in $ini"
done
echo "smoke: settings hold LastVersion and the MDIWindow placement"
