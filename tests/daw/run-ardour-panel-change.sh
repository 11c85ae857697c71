#!/usr/bin/env bash
# Debian's Ardour 7 with its own window, on a private X display with a window manager and
# Ardour's dummy audio backend: a change made on the plug-in's panel must leave the session
# unsaved, as the user sees it in Ardour's title ("*daw - Ardour").
#   run-ardour-panel-change.sh MAKE_DEMO BUNDLE
# MAKE_DEMO is the nsp-make-demo program, BUNDLE the built NSPWin.vst3 or NSPWin.lv2. A
# headless Ardour (ardour-session.lua) makes and saves a session playing the demo
# instrument; Ardour's window opens it, its mixer opens the plug-in's panel, the X pointer
# drags the panel's Gain knob, and the title must gain its "*" (it must not have it before).
# One line per check; exit status 0 when every check passed. NSP_DAW_KEEP=1 keeps the
# test's folder (logs, session, screen dumps) and prints where it is.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=checks.sh
. "$here/checks.sh"
ardour_gui=/usr/bin/ardour
session_limit=240   # seconds for the headless session
window_limit=120    # seconds for Ardour's window to show the session
step_limit=30       # seconds for any one window or title change after an action

usage() { echo "usage: $0 MAKE_DEMO BUNDLE" >&2; exit 2; }
[ $# -eq 2 ] || usage
make_demo=$1 bundle=$2

for tool in "$ardour_gui" "$ardour_lua" "$scanner" Xvfb xdotool xprop xwininfo xwd xwdtopnm pnmcut openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 1
  fi
done
[ -d "$bundle" ] || { echo "FAIL: no bundle at $bundle"; exit 1; }
format=$(bundle_format "$bundle")
check_label="[$format]"


work=$(mktemp -d "${TMPDIR:-/tmp}/nsp-daw-panel-XXXXXX") || { echo "FAIL: temporary folder"; exit 1; }
pids=()   # processes this test started, each in a process group of its own
finish() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null
  done
  if [ -n "${NSP_DAW_KEEP:-}" ]; then echo "---- kept $work"; else rm -rf "$work"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

# Starts a program in a process group of its own, so that it and whatever it starts end
# with the test; its output goes to the log.
start() {   # log program argument...
  local log=$1
  shift
  setsid "$@" >"$log" 2>&1 &
  pids+=("$!")
}

# What is on screen, for a failure: the top windows' titles, and a dump of the screen kept
# in the test's folder.
shots=0
show_screen() {
  local window
  for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "    | window $window '$(xdotool getwindowname "$window" 2>/dev/null)'"
  done
  shots=$((shots + 1))
  xwd -root -silent >"$work/screen-$shots.xwd" 2>/dev/null && echo "    | screen dump $work/screen-$shots.xwd (NSP_DAW_KEEP=1 keeps it)"
}

# A checksum of the screen's pixels in an area, to tell when what is shown there changes.
screen_fingerprint() {   # left top width height
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$1" -top "$2" -width "$3" -height "$4" 2>/dev/null | md5sum
}

# The id of the visible window whose whole title matches the extended regular expression.
window_titled() { xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -n 1; }

# Polls until window_titled finds one, for up to seconds; prints its id.
wait_for_window() {   # regex seconds
  local deadline=$((SECONDS + $2)) window
  while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(window_titled "$1")
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.2
  done
  return 1
}

# Polls until the window's title matches, for up to seconds; prints the last title seen.
wait_for_title() {   # window regex seconds
  local deadline=$((SECONDS + $3)) title=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    title=$(xdotool getwindowname "$1" 2>/dev/null)
    [[ "$title" =~ ^($2)$ ]] && { echo "$title"; return 0; }
    sleep 0.2
  done
  echo "$title"
  return 1
}

# A display of the test's own: the pointer is driven, so it must be no one else's. The X
# server picks a free display number itself, so displays started by others at the same
# moment cannot take the same one.
start_display() {
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=("$!")
  local number=""
  for _ in $(seq 1 150); do
    number=$(tr -dc '0-9' <"$work/display")
    [ -n "$number" ] && { export DISPLAY=":$number"; return 0; }
    sleep 0.2
  done
  return 1
}
if ! start_display; then
  report fail "a display of the test's own" "$(tail -n 5 "$work/xvfb.log")"
  exit 1
fi

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# GTK reads the MIME database from the system data folders to open Ardour's pictures, and
# the window manager its theme; the test's own system data folder holds these and nothing
# else, so the plug-in still finds no library of the machine's.
mkdir -p "$work/data-dirs"
ln -s /usr/share/mime "$work/data-dirs/mime"
ln -s /usr/share/themes "$work/data-dirs/themes"
export XDG_DATA_DIRS="$work/data-dirs"
plugins="$work/Plug-Ins"
mkdir -p "$plugins"
if [ "$format" = LV2 ]; then
  cp -a "$bundle" "$plugins/NSPWin.lv2"
  export LV2_PATH="$plugins"
  instruments="$XDG_DATA_HOME/$plugin_vendor/$plugin_name/Instruments"
else
  cp -a "$bundle" "$plugins/NSPWin.vst3"
  instruments="$plugins/NSPWin.instruments"
fi
if ! "$make_demo" "$instruments" >"$work/make-demo.log" 2>&1; then
  report fail "demo instrument written" "$(cat "$work/make-demo.log")"
  exit 1
fi

# Ardour finds VST3 bundles in the configuration's plugin-path-vst3 once its scanner has
# indexed them. Its window hides the dummy audio backend unless told not to; with it, and
# the state the engine dialog saves marked active, the engine starts without the dialog, on
# the backend the session was made with. The first-run assistant is marked as done.
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$plugins"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device="" sample-rate="48000"
               buffer-size="256" n-periods="2" input-latency="0" output-latency="0" lm-input="" lm-output=""
               active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
touch "$XDG_CONFIG_HOME/ardour7/.a7"
if [ "$format" = VST3 ]; then
  if ! timeout -k 10 120 env LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q -f "$plugins/NSPWin.vst3" >"$work/scan.log" 2>&1; then
    report fail "VST3 scanner indexes the bundle" "$(tail -n 5 "$work/scan.log")"
    exit 1
  fi
fi

# The session: made, played and saved by the headless Ardour, which checks its own steps.
timeout -k 10 "$session_limit" "$ardour_lua" "$here/ardour-session.lua" new "$work/session" "$format" \
  "$plugin_name" 60:sound >"$work/session.log" 2>&1
status=$?
if [ "$status" -ne 0 ] || ! grep -q '^CHECKS FAILED 0$' "$work/session.log"; then
  report fail "headless Ardour makes a session playing the demo" "exit $status"
  grep -e '^CHECK fail' "$work/session.log" | sed 's/^/    | /'
  tail -n 10 "$work/session.log" | sed 's/^/    | /'
  exit 1
fi
report ok "headless Ardour makes a session playing the demo"

start "$work/openbox.log" openbox
wm_ready=""
for _ in $(seq 1 150); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_ready=1; break; }
  sleep 0.2
done
if [ -z "$wm_ready" ]; then
  report fail "the window manager runs" "$(tail -n 5 "$work/openbox.log")"
  exit 1
fi
start "$work/ardour.log" "$ardour_gui" -a -n "$work/session/daw.ardour"
ardour_pid=${pids[-1]}

main_title='\*?daw - Ardour'
main=""
deadline=$((SECONDS + window_limit))
while [ "$SECONDS" -lt "$deadline" ] && [ -z "$main" ] && kill -0 "$ardour_pid" 2>/dev/null; do
  main=$(window_titled "$main_title")
  [ -n "$main" ] || sleep 0.2
done
if [ -z "$main" ]; then
  why="none within $window_limit s"
  kill -0 "$ardour_pid" 2>/dev/null || why="Ardour ended"
  report fail "Ardour's window shows the session" "$why"
  show_screen
  tail -n 10 "$work/ardour.log" | sed 's/^/    | /'
  exit 1
fi
report ok "Ardour's window shows the session"

title=$(wait_for_title "$main" 'daw - Ardour' "$step_limit")
if [ "$title" = "daw - Ardour" ]; then
  report ok "the session opens saved" "title '$title'"
else
  report fail "the session opens saved" "title '$title'"
  show_screen
fi

# The mixer, then a double click on the strip's plug-in opens its own panel. The strip's
# first processor lies at a fixed place in the window's mixer (Ardour's layout, 1280x1024);
# the click waits until the mixer has taken the editor's place there, and is made once
# more only if no window came of it (a second one on an opening window would close it).
plugin_window_title="Player: $plugin_name \\(by $plugin_vendor\\) \\[$format\\]"
read -r main_x main_y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
strip_x=$((main_x + 331)) strip_y=$((main_y + 187))
editor_view=$(screen_fingerprint $((strip_x - 60)) $((strip_y - 80)) 120 160)
xdotool windowactivate --sync "$main" key alt+m 2>/dev/null
deadline=$((SECONDS + step_limit))
while [ "$SECONDS" -lt "$deadline" ] \
    && [ "$(screen_fingerprint $((strip_x - 60)) $((strip_y - 80)) 120 160)" = "$editor_view" ]; do
  sleep 0.2
done
panel=""
for _ in 1 2; do
  xdotool mousemove "$strip_x" "$strip_y" click --repeat 2 --delay 80 1
  panel=$(wait_for_window "$plugin_window_title" "$window_limit") && break
done
if [ -z "$panel" ]; then
  report fail "a double click on the mixer strip's plug-in opens its window" "no window titled like '$plugin_window_title'"
  show_screen
  exit 1
fi
report ok "a double click on the mixer strip's plug-in opens its window" "$(xdotool getwindowname "$panel")"

# The panel: the window of the demo's panel size inside Ardour's plug-in window.
editor_at=""
deadline=$((SECONDS + step_limit))
while [ "$SECONDS" -lt "$deadline" ] && [ -z "$editor_at" ]; do
  editor_at=$(xwininfo -id "$panel" -tree 2>/dev/null | awk '/ 640x300\+/ { split ($NF, a, "+"); p = a[2] " " a[3] } END { print p }')
  [ -n "$editor_at" ] || sleep 0.2
done
if [ -z "$editor_at" ]; then
  report fail "the plug-in's panel is in its window" "no 640x300 window inside"
  xwininfo -id "$panel" -tree 2>/dev/null | sed 's/^/    | /'
  show_screen
  exit 1
fi
read -r editor_x editor_y <<<"$editor_at"
report ok "the plug-in's panel is in its window" "at $editor_x,$editor_y"

title=$(xdotool getwindowname "$main")
if [ "$title" = "daw - Ardour" ]; then
  report ok "opening the panel leaves the session saved" "title '$title'"
else
  report fail "opening the panel leaves the session saved" "title '$title'"
  show_screen
fi

# A fingerprint of the pixels of the demo's Gain knob (48 pixels at 22,104 of the panel),
# to tell that the pointer turned it.
knob_picture() { screen_fingerprint $((editor_x + 20)) $((editor_y + 102)) 52 52; }

# The Gain knob dragged down, as a user turns it.
knob_before=$(knob_picture)
knob_x=$((editor_x + 46)) knob_y=$((editor_y + 128))
xdotool mousemove "$knob_x" "$knob_y" mousedown 1
for offset in $(seq 10 10 150); do
  xdotool mousemove "$knob_x" $((knob_y + offset))
  sleep 0.05
done
xdotool mouseup 1
knob_after=""
deadline=$((SECONDS + step_limit))
while [ "$SECONDS" -lt "$deadline" ]; do
  knob_after=$(knob_picture)
  [ "$knob_after" != "$knob_before" ] && break
  sleep 0.2
done
if [ "$knob_after" != "$knob_before" ]; then
  report ok "the pointer turns the panel's Gain knob" "its pixels changed"
else
  report fail "the pointer turns the panel's Gain knob" "its pixels at $knob_x,$knob_y did not change"
  show_screen
fi
if title=$(wait_for_title "$main" '\*daw - Ardour' "$step_limit"); then
  report ok "a Gain knob turned on the panel leaves the session unsaved" "title '$title'"
else
  report fail "a Gain knob turned on the panel leaves the session unsaved" "title still '$title' after $step_limit s"
  show_screen
fi

finish_checks "$format"
