#!/usr/bin/env bash
# Window placement under a real window manager: the real program on a virtual
# X server with openbox. The browser and the viewer are maximized and
# restored through the window manager, three cycles each, and after every
# step the test checks what the settings file holds and that a restored
# window gets back exactly the size it had (a window must not grow by its
# frame from one cycle to the next).
#
#   placement.sh BIN_DIR WORK_DIR
# (it runs itself again with --inside-x under the virtual X server)
set -euo pipefail

fail() { echo "placement: $*" >&2; exit 1; }

# Runs "$@" every 0.2 s until it succeeds; fails after 20 s.
wait_until() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

ini_value() {  # SECTION KEY
  sed -n "/^\[$1\]/,/^\[/p" "$ini" | sed -n "s/^$2=//p"
}

# The four stored bounds of a section, as "Left Top Width Height".
bounds() {
  echo "$(ini_value "$1" Left) $(ini_value "$1" Top) $(ini_value "$1" Width) $(ini_value "$1" Height)"
}

stored_state_is() { [ "$(ini_value "$1" WindowState)" = "$2" ]; }

client_size() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "${WIDTH}x${HEIGHT}"
}

client_size_is() { [ "$(client_size "$1")" = "$2" ]; }
client_size_is_not() { [ "$(client_size "$1")" != "$2" ]; }

is_maximized() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
is_normal() { ! is_maximized "$1"; }

find_window() {  # NAME-PATTERN
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1
}

window_shown() {  # VARIABLE NAME-PATTERN
  local id
  id=$(find_window "$2")
  [ -n "$id" ] && printf -v "$1" '%s' "$id"
}

start_browser() {
  "$bin/orn" >>"$work/orn.log" 2>&1 &
  pid=$!
  wid=""
  wait_until window_shown wid "^Orvanel Image Viewer" || fail "no browser window appeared"
  # The window manager has mapped and framed it when its state is known.
  wait_until xprop -id "$wid" _NET_FRAME_EXTENTS >/dev/null || fail "the browser was not framed"
}

close_browser() {
  wmctrl -i -c "$wid"
  wait_until bash -c "! kill -0 $pid 2>/dev/null" || { kill "$pid"; fail "orn did not close"; }
  wait "$pid" || fail "orn exited with status $?: $(cat "$work/orn.log")"
}

open_viewer() {
  # A double-click on the first thumbnail, in the grid right of the
  # 195-pixel left column and below the menu bar.
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove "$((X + 195 + 58))" "$((Y + 20 + 58))" click --repeat 2 --delay 80 1
  vid=""
  wait_until window_shown vid "/samples/" || fail "no viewer window appeared"
  wait_until xprop -id "$vid" _NET_FRAME_EXTENTS >/dev/null || fail "the viewer was not framed"
}

close_viewer() {
  wmctrl -i -c "$vid"
  wait_until bash -c "[ -z \"\$(xdotool search --onlyvisible --name /samples/ 2>/dev/null)\" ]" ||
    fail "the viewer did not close"
}

maximize() { wmctrl -i -r "$1" -b add,maximized_vert,maximized_horz; }
restore() { wmctrl -i -r "$1" -b remove,maximized_vert,maximized_horz; }

check_stored() {  # SECTION BOUNDS STATE WHAT
  wait_until stored_state_is "$1" "$3" ||
    fail "$4: $1 WindowState is $(ini_value "$1" WindowState), not $3"
  [ "$(bounds "$1")" = "$2" ] || fail "$4: $1 holds $(bounds "$1"), not $2"
}

browser_cycles() {
  # A first run at bounds of its own, closed in the normal state.
  start_browser
  local designed
  designed=$(client_size "$wid")
  wmctrl -i -r "$wid" -e 0,120,90,640,480
  wait_until client_size_is_not "$wid" "$designed" || fail "the browser was not resized"
  local normal_size normal_bounds
  normal_size=$(client_size "$wid")
  close_browser
  normal_bounds=$(bounds MDIWindow)
  stored_state_is MDIWindow 0 || fail "the first run stored the state $(ini_value MDIWindow WindowState)"
  echo "placement: browser normal at $normal_bounds (client $normal_size)"

  for cycle in 1 2 3; do
    start_browser
    wait_until client_size_is "$wid" "$normal_size" ||
      fail "cycle $cycle: the browser opened at $(client_size "$wid"), not $normal_size"
    maximize "$wid"
    wait_until is_maximized "$wid" || fail "cycle $cycle: the browser was not maximized"
    close_browser
    check_stored MDIWindow "$normal_bounds" 2 "cycle $cycle, closed maximized"

    start_browser
    wait_until is_maximized "$wid" || fail "cycle $cycle: the browser did not start maximized"
    restore "$wid"
    wait_until is_normal "$wid" || fail "cycle $cycle: the browser was not restored"
    wait_until client_size_is "$wid" "$normal_size" ||
      fail "cycle $cycle: the restored browser is $(client_size "$wid"), not $normal_size"
    close_browser
    check_stored MDIWindow "$normal_bounds" 0 "cycle $cycle, restored"
    echo "placement: browser cycle $cycle keeps $normal_bounds (client $normal_size)"
  done
}

viewer_cycles() {
  start_browser
  open_viewer
  local designed
  designed=$(client_size "$vid")
  wmctrl -i -r "$vid" -e 0,150,100,700,500
  wait_until client_size_is_not "$vid" "$designed" || fail "the viewer was not resized"
  local normal_size normal_bounds
  normal_size=$(client_size "$vid")
  close_viewer
  normal_bounds=$(bounds FullResWindow)
  stored_state_is FullResWindow 0 || fail "the viewer stored the state $(ini_value FullResWindow WindowState)"
  echo "placement: viewer normal at $normal_bounds (client $normal_size)"

  for cycle in 1 2 3; do
    open_viewer
    wait_until client_size_is "$vid" "$normal_size" ||
      fail "cycle $cycle: the viewer opened at $(client_size "$vid"), not $normal_size"
    maximize "$vid"
    wait_until is_maximized "$vid" || fail "cycle $cycle: the viewer was not maximized"
    check_stored FullResWindow "$normal_bounds" 2 "cycle $cycle, maximized"
    close_viewer

    open_viewer
    wait_until is_maximized "$vid" || fail "cycle $cycle: the viewer did not open maximized"
    restore "$vid"
    wait_until is_normal "$vid" || fail "cycle $cycle: the viewer was not restored"
    wait_until client_size_is "$vid" "$normal_size" ||
      fail "cycle $cycle: the restored viewer is $(client_size "$vid"), not $normal_size"
    check_stored FullResWindow "$normal_bounds" 0 "cycle $cycle, restored"

    # Maximized and restored in one go: only the normal bounds are stored.
    maximize "$vid"
    wait_until is_maximized "$vid" || fail "cycle $cycle: the viewer was not maximized again"
    restore "$vid"
    wait_until is_normal "$vid" || fail "cycle $cycle: the viewer was not restored again"
    wait_until client_size_is "$vid" "$normal_size" ||
      fail "cycle $cycle: the viewer came back at $(client_size "$vid"), not $normal_size"
    check_stored FullResWindow "$normal_bounds" 0 "cycle $cycle, maximized and restored"
    close_viewer
    echo "placement: viewer cycle $cycle keeps $normal_bounds (client $normal_size)"
  done
  close_browser
}

inside_x() {
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  wait_until wmctrl -m >/dev/null 2>&1 || fail "openbox did not start: $(cat "$work/openbox.log")"
  cd "$work/samples"
  browser_cycles
  viewer_cycles
  kill "$wm"
}

if [ "${1:-}" = "--inside-x" ]; then
  bin="$2"
  work="$3"
  ini="$work/config/OrvanelView.ini"
  inside_x
  exit 0
fi

bin="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/config" "$work/samples"
export XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM  # the real X platform, not offscreen
"$bin/orn-samplegen" "$work/samples" >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside-x "$bin" "$work"
