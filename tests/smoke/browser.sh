#!/usr/bin/env bash
# The browser's keyboard, its opening from anywhere and its drops, in the real
# program on a virtual X server with a real window manager (openbox):
#   - `orn FILE` shows the file in the viewer, its directory behind it;
#   - Home, Right and Enter in the grid view the first and the second file;
#   - Backspace goes up to a directory without images (an empty grid), F5
#     lists a file copied there meanwhile;
#   - a directory dragged from another program and dropped on the window is
#     browsed, a dropped file is viewed;
#   - `orn MISSING` says so in a message box and then starts as usual;
#   - Catalog > Index... indexes a folder chosen in the folder dialog, and a
#     run cancelled at once keeps only part of a large folder;
#   - a search fills the grid with the matches, a file deleted since then
#     keeps its stored picture in a grey frame, a malformed query is told
#     under the search box, and Esc brings the directory back.
# Screenshots of each step are left in WORK_DIR for a person to look at.
#
#   browser.sh BIN_DIR WORK_DIR
# (it runs itself again with --inside-x under the virtual X server)
set -euo pipefail

fail() {
  echo "browser: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null
  exit 1
}

# Runs "$@" every 0.2 s until it succeeds; fails after 20 s.
wait_until() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

find_window() {  # NAME-PATTERN
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1
}

window_shown() {  # VARIABLE NAME-PATTERN
  local id
  id=$(find_window "$2")
  [ -n "$id" ] && printf -v "$1" '%s' "$id"
}

no_window() { [ -z "$(find_window "$1")" ]; }

title_of() {
  xprop -id "$1" -notype _NET_WM_NAME | sed 's/^[^=]*= "\(.*\)"$/\1/'
}

start_browser() {  # [PATH]
  "$bin/orn" "$@" >>"$work/orn.log" 2>&1 &
  pid=$!
  wid=""
  wait_until window_shown wid "^Orvanel Image Viewer" || fail "no browser window appeared"
  wait_until xprop -id "$wid" _NET_FRAME_EXTENTS >/dev/null || fail "the browser was not framed"
  make_room
}

close_browser() {
  wmctrl -i -c "$wid"
  wait_until bash -c "! kill -0 $pid 2>/dev/null" || { kill "$pid"; fail "orn did not close"; }
  wait "$pid" || fail "orn exited with status $?: $(cat "$work/orn.log")"
}

# Waits for a viewer (any window whose title is a path under WORK_DIR) and
# sets vid to it and shown to its title.
wait_viewer() {
  vid=""
  wait_until window_shown vid "^$work/" || fail "no viewer window appeared"
  shown=$(title_of "$vid")
}

close_viewer() {
  wmctrl -i -c "$vid"
  wait_until no_window "^$work/" || fail "the viewer did not close"
}

shot() { import -window root "$work/$1.png"; }

# The client area of a window on the screen: sets LEFT, TOP, WIDTH and
# HEIGHT. (xdotool's position of a framed window is off by the frame's
# extents; xwininfo's is the window's own.)
client_area() {  # WINDOW
  local info
  info=$(xwininfo -id "$1") || return 1
  LEFT=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  TOP=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# The browser's grid on the screen, as WIDTHxHEIGHT+LEFT+TOP: its client area
# less the left column with its splitter (195 pixels), the menu bar and the
# search row above (44), the scroll bar on the right (16) and the status line
# below (16). Frames are looked for only there: other controls (the Drive box,
# the search row) have pixels of the frames' colours too.
grid_area() {
  local LEFT TOP WIDTH HEIGHT
  client_area "$wid" || return 1
  echo "$((WIDTH - 195 - 16))x$((HEIGHT - 44 - 16))+$((LEFT + 195))+$((TOP + 44))"
}

# Pixels of one colour in an area of the screen now. (ImageMagick may not read
# a pipe, so the screen goes through a file.)
pixels_in() {  # WIDTHxHEIGHT+LEFT+TOP COLOUR
  shot grid
  convert "$work/grid.png" -crop "$1" -alpha off -fill black +opaque "$2" \
    -fill white -opaque "$2" -format "%[fx:round(mean*w*h)]" info:
}

# The message under the search box, in its pink: it takes the top of the
# grid's area, above the first row of cells (8 pixels down), which it pushes
# down. (Other pinks stay out: the preview's reason line, an unreadable cell.)
search_message_shown() {
  local LEFT TOP WIDTH HEIGHT
  client_area "$wid" || return 1
  [ "$(pixels_in "$((WIDTH - 195))x8+$((LEFT + 195))+$((TOP + 44))" "rgb(255,180,180)")" -gt 1000 ]
}

# Frames of one colour in the browser's grid now: outlines of that colour,
# each one piece of at least 40 pixels (round a picture of 10 x 10 or more).
# A frame hugs its picture, whatever its shape, so frames are counted as
# pieces, not by their pixels.
frames_in_grid() {  # COLOUR
  local area
  area=$(grid_area) || return 1
  shot grid
  convert "$work/grid.png" -crop "$area" +repage -alpha off -fill black +opaque "$1" \
    -fill white -opaque "$1" -define connected-components:verbose=true \
    -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" && $4 >= 40 { n++ } END { print n + 0 }'
}

grid_shows() {  # MIN MAX: the number of thumbnails framed in blue
  local frames
  frames=$(frames_in_grid "rgb(0,0,255)") || return 1
  [ "$frames" -ge "$1" ] && [ "$frames" -le "$2" ]
}

# The files the browser lists in a directory: its image files, less each
# detached label (.lbl) whose data file (the same name with an image file's
# extension) is beside it: that pair is listed once, by its data file.
listed_in() {  # DIR
  local f g n=0
  for f in "$1"/*; do
    [ -f "$f" ] || continue
    case "${f,,}" in
      *.imq | *.ibg | *.img) ;;
      *.lbl)
        for g in "${f%.*}".*; do
          case "${g,,}" in *.imq | *.ibg | *.img) [ -f "$g" ] && continue 2 ;; esac
        done
        ;;
      *) continue ;;
    esac
    n=$((n + 1))
  done
  echo "$n"
}

# The browser's window made room for every cell of the sample directory.
make_room() {
  local LEFT TOP WIDTH HEIGHT
  xdotool windowsize --sync "$wid" 900 720 >/dev/null 2>&1 || true
  wait_until eval 'client_area "$wid" && [ "$WIDTH" = 900 ] && [ "$HEIGHT" = 720 ]' ||
    fail "the browser was not made 900 x 720"
}

# Keys typed as a person types them, into the browser once it is active.
active_is_browser() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; }
keys() {
  xdotool windowactivate "$wid" >/dev/null 2>&1 || true
  wait_until active_is_browser || fail "the browser did not become active"
  xdotool key --delay 150 "$@"
}

# The top left of the frames of one colour in the browser's grid, on the
# screen: the first such cell's. (-crop keeps the screen's offsets, which
# -trim then reports.)
frames_origin() {  # COLOUR
  local area
  area=$(grid_area) || return 1
  shot origin
  convert "$work/origin.png" -crop "$area" -alpha off -fill black +opaque "$1" -fill white \
    -opaque "$1" -trim -format "%X %Y\n" info: | tr -d +
}

click_first_cell() {
  local left top
  read -r left top < <(frames_origin "rgb(0,0,255)")
  xdotool mousemove "$((left + 50))" "$((top + 50))" click 1
}

# Matches of a query, as orn-index finds them in the same catalog.
matches() { "$bin/orn-index" --query "$1" 2>/dev/null | wc -l; }
# The count of matches stays the same over half a second: the run has stopped.
matches_settle() {  # QUERY
  local before after
  before=$(matches "$1")
  sleep 0.5
  after=$(matches "$1")
  [ "$before" = "$after" ] && settled=$after
}

dialog_shown() { window_shown did "^Index Folders$"; }
type_into_chooser() {  # PATH: the folder dialog's line, then Enter
  local fid=""
  wait_until window_shown fid "^Add a Folder to Index$" || fail "no folder dialog"
  xdotool windowactivate "$fid" >/dev/null 2>&1 || true
  wait_until bash -c "[ \"\$(xdotool getactivewindow)\" = $fid ]" || fail "the folder dialog is not active"
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_until no_window "^Add a Folder to Index$" || fail "the folder dialog did not close"
}
in_dialog() {  # KEYS...
  xdotool windowactivate "$did" >/dev/null 2>&1 || true
  wait_until bash -c "[ \"\$(xdotool getactivewindow)\" = $did ]" || fail "the Index dialog is not active"
  xdotool key --delay 150 "$@"
}

# The drag source, once openbox has framed and placed it: its place the same
# twice in a row (openbox may still move a window it has just mapped).
source_placed() {
  local before after
  xprop -id "$source_window" _NET_FRAME_EXTENTS | grep -q = || return 1
  before=$(xwininfo -id "$source_window" | grep Absolute)
  sleep 0.3
  after=$(xwininfo -id "$source_window" | grep Absolute)
  [ "$before" = "$after" ]
}

# Drags PATH from a program of its own and drops it on the middle of the grid.
# The source stays until end_drag: the browser reads what was dropped from it
# after the drop, as from any file manager (a source gone by then leaves the
# browser nothing to open).
drop() {
  "$bin/orn-test-xdrag" "$1" >"$work/drag.log" 2>&1 &
  drag=$!
  source_window=""
  wait_until window_shown source_window "^orn-test-xdrag$" || fail "the drag source did not show"
  wait_until source_placed || fail "the drag source was not placed"
  local LEFT TOP WIDTH HEIGHT
  client_area "$source_window"
  xdotool mousemove "$((LEFT + 60))" "$((TOP + 60))" mousedown 1
  sleep 0.3
  client_area "$wid"
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove "$((LEFT + 195 + 30 * step))" "$((TOP + 80 + 20 * step))"
    sleep 0.1
  done
  xdotool mouseup 1
  wait_until grep -q "^drop accepted" "$work/drag.log" || fail "the drop of $1 was not taken"
}

end_drag() {
  kill "$drag"
  wait "$drag" 2>/dev/null || true
  wait_until no_window "^orn-test-xdrag$" || fail "the drag source did not close"
}

inside_x() {
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  wait_until wmctrl -m >/dev/null 2>&1 || fail "openbox did not start: $(cat "$work/openbox.log")"
  cd "$work"
  listed=$(listed_in "$work/samples")

  # A file given: viewed, with its directory behind it.
  start_browser samples/GIANT01.IMQ
  wait_viewer
  [ "$shown" = "$work/samples/GIANT01.IMQ" ] || fail "orn FILE viewed $shown"
  shot start-file
  close_viewer
  wait_until grid_shows "$listed" "$listed" || fail "the file's directory is not behind it"
  shot start-file-browser
  echo "browser: orn FILE views it with its directory behind it"

  # The grid's keys.
  click_first_cell
  keys Home Return
  wait_viewer
  first=$shown
  close_viewer
  keys Right Return
  wait_viewer
  second=$shown
  shot keys-viewer
  close_viewer
  [ "$first" != "$second" ] || fail "Right did not move the selection ($first)"
  keys Down Down
  shot keys-moved
  echo "browser: Home, Right and Enter viewed $first and then $second"

  keys BackSpace
  wait_until grid_shows 0 0 || fail "Backspace did not go up to $work (no images)"
  cp samples/ICE09.IMQ "$work/COPY.IMQ"
  keys F5
  wait_until grid_shows 1 1 || fail "F5 did not list the copied file"
  shot up-and-rescan
  echo "browser: Backspace went up, F5 listed the new file"

  # Drops.
  drop "$work/samples"
  wait_until grid_shows "$listed" "$listed" || fail "the dropped directory is not browsed"
  end_drag
  shot dropped-directory
  drop "$work/samples/ICE09.IMQ"
  wait_viewer
  end_drag
  [ "$shown" = "$work/samples/ICE09.IMQ" ] || fail "the dropped file viewed $shown"
  shot dropped-file
  close_viewer
  echo "browser: a dropped directory is browsed, a dropped file viewed"

  # Index a copy of the samples through Catalog > Index..., in place of the
  # directory shown that the dialog offers first.
  keys alt+c i
  did=""
  wait_until dialog_shown || fail "Index... showed no dialog"
  in_dialog alt+r alt+a
  type_into_chooser "$work/vol"
  shot index-chosen
  in_dialog alt+s
  wait_until bash -c "[ \"\$(\"$bin/orn-index\" --query FOLDER~vol 2>/dev/null | wc -l)\" = $listed ]" ||
    fail "the folder was not indexed"
  shot index-done
  # A large folder, cancelled at once: part of it is kept.
  in_dialog alt+r alt+a
  type_into_chooser "$work/big"
  in_dialog alt+s alt+c
  settled=""
  wait_until matches_settle "FOLDER~big" || fail "the cancelled run did not stop"
  [ "$settled" -lt 1500 ] || fail "Cancel did not stop the run ($settled of 1500 indexed)"
  shot index-cancelled
  in_dialog Escape
  wait_until no_window "^Index Folders$" || fail "the Index dialog did not close"
  echo "browser: Index... indexed a folder; a cancelled run kept $settled of 1500 files"

  # A search: the matches' stored thumbnails in the grid.
  wanted=$(matches "TARGET_NAME~GIANT FOLDER~vol")
  [ "$wanted" -ge 2 ] || fail "the samples have $wanted giants"
  keys ctrl+f
  xdotool type --delay 20 "TARGET_NAME~GIANT FOLDER~vol"
  xdotool key Return
  wait_until grid_shows "$wanted" "$wanted" || fail "the search did not show its $wanted matches"
  shot search
  # A file deleted since it was indexed: its stored picture, in a grey frame.
  rm "$work/vol/GIANT01.IMQ"
  keys F5
  wait_until grid_shows $((wanted - 1)) $((wanted - 1)) || fail "the deleted file is still framed in blue"
  [ "$(frames_in_grid "rgb(128,128,128)")" = 1 ] || fail "no grey frame for the deleted file"
  read -r gx gy < <(frames_origin "rgb(128,128,128)")
  xdotool mousemove "$((gx + 50))" "$((gy + 50))" click 1
  sleep 0.3
  xdotool mousemove "$((gx + 52))" "$((gy + 52))"
  sleep 1.5
  shot search-gone
  echo "browser: a search showed its $wanted matches; the deleted one kept its picture in grey"

  # A malformed query is told under the box; Esc shows the directory again.
  keys ctrl+f
  xdotool key ctrl+a
  xdotool type --delay 20 "TARGET_NAME="
  xdotool key Return
  wait_until search_message_shown ||
    fail "no message for a malformed query"
  shot search-malformed
  xdotool key Escape
  wait_until grid_shows "$listed" "$listed" || fail "Esc did not bring the directory back"
  shot search-cleared
  echo "browser: a malformed query is told; Esc shows the directory again"
  close_browser

  # A path that does not exist: told, then the usual start.
  cd "$work/samples"
  "$bin/orn" "$work/nothing/here.imq" >>"$work/orn.log" 2>&1 &
  pid=$!
  box=""
  wait_until window_shown box "^ORN$" || fail "no message for a missing path"
  shot missing-path
  xdotool windowactivate "$box" >/dev/null 2>&1 || true
  wait_until bash -c "[ \"\$(xdotool getactivewindow)\" = $box ]" || fail "the message is not active"
  xdotool key Return
  wid=""
  wait_until no_window "^ORN$" || fail "the message did not close"
  wait_until window_shown wid "^Orvanel Image Viewer" || fail "no browser after the message"
  make_room
  wait_until grid_shows "$listed" "$listed" || fail "the usual start did not follow the message"
  shot missing-path-browser
  close_browser
  echo "browser: a missing path is told and the usual start follows"
  kill "$wm"
}

if [ "${1:-}" = "--inside-x" ]; then
  bin="$2"
  work="$3"
  inside_x
  exit 0
fi

bin="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/config" "$work/samples" "$work/big"
export XDG_CONFIG_HOME="$work/config"
export ORN_CATALOG="$work/catalog.sqlite"
export LC_ALL=C.UTF-8  # titles are read back as UTF-8
unset QT_QPA_PLATFORM  # the real X platform, not offscreen
"$bin/orn-samplegen" "$work/samples" >/dev/null
cp -r "$work/samples" "$work/vol"
# Many names for one frame (links: no room taken), enough to cancel a run.
for i in $(seq 1 1500); do
  ln "$work/samples/RINGS04.IMQ" "$work/big/R$i.IMQ"
done
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-x "$bin" "$work"
