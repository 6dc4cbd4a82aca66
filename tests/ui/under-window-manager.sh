#!/usr/bin/env bash
# Runs a test program on a private X server under a window manager, as a till shows it: a
# 1024 x 768 screen whose bottom 30 lines are kept for the task bar (a 1024 x 738 work area).
# Fails when Xvfb, openbox, xprop or xdotool is missing (scripts/deps.sh installs them), so that
# a machine set up without them cannot pass these checks unseen; with KIOSTRA_SKIP_MISSING_TOOLS=1
# it exits 77 (skipped) instead. The X server, the window manager and the program keep what they
# write in a home (openbox's log and sessions in ~/.cache) in a home of the run's own, removed
# at its end, never in the home of whoever runs the tests.
# A screen that does not come up (the X server ends or never answers, openbox publishes no work
# area) is started once more, on another display while the first X server still runs; the run
# fails only when the second one fails too, saying that the machine failed, not the program, with
# what the X server and openbox said last. Both starts let the X server take a free display
# itself, so that any number of runs on one machine, of this suite or another, never pick the
# same one. Every wait is bounded in seconds and says how long it really waited.
#   under-window-manager.sh <program> [arguments...]
set -uo pipefail
for tool in Xvfb openbox xprop xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ "${KIOSTRA_SKIP_MISSING_TOOLS:-}" = 1 ]; then
      echo "skipped: $tool is not installed (KIOSTRA_SKIP_MISSING_TOOLS=1)"
      exit 77
    fi
    echo "$tool is not installed: scripts/deps.sh installs it (KIOSTRA_SKIP_MISSING_TOOLS=1 skips these checks)"
    exit 1
  fi
done
work=$(mktemp -d) || exit 1
# stop <process>: ends it if it is one this script started and it still runs; the number of one
# that has ended may already be another process's.
stop() {
  [ -n "$1" ] && jobs -rp | grep -qx "$1" || return 0
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  stop "${wm:-}"
  stop "${xvfb:-}"
  stop "${failed:-}"
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_STATE_HOME="$HOME/.local/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR" || exit 1
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>30</bottom><left>0</left><right>0</right></margins>
</openbox_config>
XML

# tell_screen: whether the X server still runs, and the last lines it and openbox wrote.
tell_screen() {
  local status
  if kill -0 "$xvfb" 2>/dev/null; then
    echo "The X server${display:+ on :$display} is still running. Its last lines:"
  else
    wait "$xvfb" 2>/dev/null
    status=$?
    echo "The X server${display:+ on :$display} has ended (status $status). Its last lines:"
  fi
  last_lines "$work/xvfb.log"
  if [ -n "${wm:-}" ]; then
    echo "openbox's last lines:"
    last_lines "$work/wm.log"
  fi
}
last_lines() {
  if [ -s "$1" ]; then tail -n 20 "$1" | sed 's/^/  /'; else echo "  (none)"; fi
}

# tick: $now, the hundredths of a second since the machine started, on the kernel's clock that
# moves only with time spent. Bash's $SECONDS follows the wall clock, which a machine set right
# (a virtual machine resumed, the time service stepping it) moves on by many seconds at once: a
# wait counted in it ended early and said it had lasted its whole time.
tick() {
  local up rest
  read -r up rest </proc/uptime
  now=$((10#${up/./}))
}
# waited <began>: the seconds since $now was <began>, to a tenth.
waited() {
  tick
  local spent=$((now - $1))
  echo "$((spent / 100)).$((spent % 100 / 10))"
}

# start_screen: the X server on a free display it picks and writes, and openbox on it, ready
# once openbox has published the work area; otherwise says why in $why and fails.
start_screen() {
  local began
  display= wm=
  : >"$work/display"
  # -noreset: an X server resets when its last client leaves, dropping the ones still connecting;
  # on a loaded machine the first look at the work area came and went while openbox was still
  # connecting, and openbox ended, unable to open the display.
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  # Many X servers starting at once on a loaded machine (runs of the suite side by side) take
  # seconds each before they write their display.
  tick
  began=$now
  until [ -s "$work/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || { why="the X server ended before it took a display"; return 1; }
    tick
    [ $((now - began)) -lt 3000 ] || { why="the X server took no display in $(waited "$began") seconds"; return 1; }
    sleep 0.05
  done
  display=$(cat "$work/display")
  export DISPLAY=":$display"
  openbox --config-file "$work/rc.xml" >"$work/wm.log" 2>&1 &
  wm=$!
  # On a loaded machine openbox can take seconds to take the screen and publish its work area;
  # without it every window would be measured against the whole screen.
  tick
  began=$now
  until timeout 5 xprop -root _NET_WORKAREA 2>/dev/null | grep -q "1024, 738"; do
    kill -0 "$xvfb" 2>/dev/null || { why="the X server on :$display ended"; return 1; }
    kill -0 "$wm" 2>/dev/null || { why="openbox ended on :$display"; return 1; }
    tick
    [ $((now - began)) -lt 3000 ] || { why="openbox did not publish the work area in $(waited "$began") seconds"; return 1; }
    sleep 0.05
  done
  # The first key xdotool sends moves the X server onto xdotool's keyboard, and openbox, told the
  # keyboard changed, lets go of its keys and takes them again: a check's Alt+F4 sent in that
  # moment slipped past openbox to the program. One key is sent here, before any program, and the
  # wait lasts until openbox has answered a request sent after it (one desktop more, then back).
  xdotool key shift || { why="xdotool could not type on :$display"; return 1; }
  local desktops count
  desktops=$(xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.* = //p')
  [ -n "$desktops" ] || { why="openbox did not publish its desktops on :$display"; return 1; }
  for count in $((desktops + 1)) "$desktops"; do
    xdotool set_num_desktops "$count"
    tick
    began=$now
    until xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q " = $count\$"; do
      kill -0 "$wm" 2>/dev/null || { why="openbox ended on :$display"; return 1; }
      tick
      [ $((now - began)) -lt 3000 ] || { why="openbox did not change its desktops in $(waited "$began") seconds"; return 1; }
      sleep 0.05
    done
  done
}

if ! start_screen; then
  echo "$why."
  tell_screen
  # The X server that failed, if it still runs, keeps its display until the second one has
  # picked another: a display that did not answer is not taken again.
  stop "$wm"
  failed=$xvfb
  mv "$work/xvfb.log" "$work/failed-xvfb.log"
  echo "Starting the X server once more."
  start_screen
  started=$?
  stop "$failed"
  failed=
  if [ "$started" != 0 ]; then
    echo "the machine, not the program: the second start failed too ($why); the program did not run."
    tell_screen
    exit 1
  fi
fi
export QT_QPA_PLATFORM=xcb
# A check that holds the window manager up (stopped and resumed, as a loaded machine holds it)
# finds it here.
export KIOSTRA_TEST_WM_PID="$wm"
"$@"
status=$?
if [ "$status" != 0 ] && ! kill -0 "$xvfb" 2>/dev/null; then
  echo "the machine, not the program: the X server on :$display ended while the program ran."
  tell_screen
fi
exit "$status"
