#!/usr/bin/env bash
# Runs a test program on a private X server under a window manager, as a till shows it: a
# 1024 x 768 screen whose bottom 30 lines are kept for the task bar (a 1024 x 738 work area).
# Fails when Xvfb, openbox, xprop or xdotool is missing (scripts/deps.sh installs them), so that
# a machine set up without them cannot pass these checks unseen; with KIOSTRA_SKIP_MISSING_TOOLS=1
# it exits 77 (skipped) instead. The X server, the window manager and the program keep what they
# write in a home (openbox's log and sessions in ~/.cache) in a home of the run's own, removed
# at its end, never in the home of whoever runs the tests.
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
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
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
# The server picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(cat "$work/display")"
openbox --config-file "$work/rc.xml" >"$work/wm.log" 2>&1 &
wm=$!
# Ready once openbox has taken the screen and published its work area: on a loaded machine that
# can take seconds, and without it every window would be measured against the whole screen.
ready=
for _ in $(seq 600); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -q "1024, 738" && { ready=1; break; }
  sleep 0.05
done
if [ -z "$ready" ]; then
  echo "openbox did not publish the work area within 30 seconds:"; cat "$work/wm.log"; exit 1
fi
export QT_QPA_PLATFORM=xcb
"$@"
