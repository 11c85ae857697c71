#!/usr/bin/env bash
# Debian's Ardour 7, headless, with a copy of the built NSPWin.vst3 or NSPWin.lv2 whose
# instruments folder holds one test instrument:
#   run-ardour-tests.sh --display|--no-display WRITER BUNDLE CASE...
# WRITER is the write_daw_instrument program, BUNDLE the built NSPWin.vst3 or NSPWin.lv2,
# CASE one of the instruments it writes. For each case, Ardour's VST3 scanner must index a
# VST3 bundle, and a Lua-driven Ardour session must play the plug-in, save, load again and
# play again, with the notes sounding or silent as the case expects; then a new Ardour
# process reopens the session, with another instrument listed first in the folder, and
# plays the notes again. The VST3 finds its instruments beside its bundle, the LV2 in the
# user's library folder.
# --display runs everything on an X display (under xvfb-run when none is set),
# --no-display without DISPLAY, as a host started from a console or a build machine does.
# One line per check; exit status 0 when every check passed. NSP_DAW_KEEP=1 keeps each
# case's folder (logs, session, caches) and prints where it is.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=checks.sh
. "$here/checks.sh"
scan_limit=120     # seconds; a plug-in that waits for a person shows as a time-out
session_limit=240

usage() { echo "usage: $0 --display|--no-display WRITER BUNDLE CASE..." >&2; exit 2; }
[ $# -ge 4 ] || usage
mode=$1 writer=$2 bundle=$3
shift 3
case "$mode" in
  --display)
    if [ -z "${DISPLAY:-}" ]; then
      exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$mode" "$writer" "$bundle" "$@"
    fi
    label="display" ;;
  --no-display) unset DISPLAY; label="no display" ;;
  *) usage ;;
esac

for tool in "$scanner" "$ardour_lua"; do
  if [ ! -x "$tool" ]; then
    echo "FAIL: $tool is not installed (Debian package ardour)"
    exit 1
  fi
done
[ -d "$bundle" ] || { echo "FAIL: no bundle at $bundle"; exit 1; }
format=$(bundle_format "$bundle")
label="$format, $label"

# What each case's notes must do: 60 sounds on every instrument that loads; a key whose
# sample is missing, and every key of an instrument that did not load, stays silent.
notes_for() {
  case "$1" in
    good) echo "60:sound parameters" ;;   # and the host's parameters, saved and shown again
    missing-samples) echo "60:sound 64:silence" ;;
    cut-off) echo "60:silence" ;;
    *) echo "60:sound" ;;
  esac
}

# A process's exit status as words.
describe_status() {
  local status=$1
  if [ "$status" -eq 124 ]; then echo "timed out (exit 124)"
  elif [ "$status" -gt 128 ]; then echo "killed by SIG$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))) (exit $status)"
  else echo "exit $status"
  fi
}

work=""
# A case's folder goes however the run ends, unless NSP_DAW_KEEP asks to look into it.
trap '[ -n "$work" ] && [ -z "${NSP_DAW_KEEP:-}" ] && rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# The log's last lines that are not check lines, indented, to show why a run ended.
show_tail() {
  grep -v -e '^CHECK ' -e '^$' "$1" | tail -n 15 | sed 's/^/    | /'
}

# Ardour's VST3 scanner on the bundle, with a cache folder of its own: exit status 0 and a
# cache file that lists the plug-in's class.
scan_check() {
  local bundle_copy=$1 cache=$2 log=$3 status
  timeout -k 10 "$scan_limit" env XDG_CACHE_HOME="$cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
    "$scanner" -f "$bundle_copy" >"$log" 2>&1
  status=$?
  if [ "$status" -eq 0 ]; then
    report ok "VST3 scanner exits 0"
  else
    report fail "VST3 scanner exits 0" "$(describe_status "$status")"
    show_tail "$log"
  fi
  local found
  found=$(grep -l -F "$plugin_name" "$cache"/ardour7/vst/*.v3i 2>/dev/null | head -n 1)
  if [ -n "$found" ] && grep -q -F "$plugin_vendor" "$found"; then
    report ok "scanner's cache lists '$plugin_name' by $plugin_vendor" "$(basename "$found")"
  else
    report fail "scanner's cache lists '$plugin_name' by $plugin_vendor" \
      "$(find "$cache" -name '*.v3i' 2>/dev/null | wc -l) cache files, none lists it"
  fi
}

# One ardour7-lua run of the session script; its CHECK lines become report lines.
session_run() {   # phase title session-folder log notes...
  local phase=$1 title=$2 folder=$3 log=$4 status started=$SECONDS
  shift 4
  timeout -k 10 "$session_limit" "$ardour_lua" "$here/ardour-session.lua" \
    "$phase" "$folder" "$format" "$plugin_name" "$@" >"$log" 2>&1
  status=$?
  local line
  while IFS= read -r line; do
    case "$line" in
      "CHECK ok "*) report ok "Ardour: ${line#CHECK ok }" ;;
      "CHECK fail "*) report fail "Ardour: ${line#CHECK fail }" ;;
    esac
  done < <(grep '^CHECK ' "$log")
  if [ "$status" -eq 0 ] && grep -q '^SCRIPT DONE$' "$log"; then
    report ok "Ardour ($title) finishes" "exit 0 in $((SECONDS - started)) s"
  else
    local why
    why=$(describe_status "$status")
    grep -q '^SCRIPT DONE$' "$log" || why="$why, session script did not finish"
    report fail "Ardour ($title) finishes" "$why"
    show_tail "$log"
  fi
}

run_case() {
  local name=$1
  check_label="$name [$label]"
  work=$(mktemp -d "${TMPDIR:-/tmp}/nsp-daw-XXXXXX") || { report fail "temporary folder"; return; }
  # Nothing of the user's: Ardour's settings, caches and the plug-in's settings file all
  # land in the case's own home.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

  local plugins="$work/Plug-Ins" instruments
  mkdir -p "$plugins"
  if [ "$format" = LV2 ]; then
    cp -a "$bundle" "$plugins/NSPWin.lv2"
    export LV2_PATH="$plugins"
    instruments="$XDG_DATA_HOME/$plugin_vendor/$plugin_name/Instruments"
  else
    cp -a "$bundle" "$plugins/NSPWin.vst3"
    instruments="$plugins/NSPWin.instruments"
  fi
  if ! "$writer" "$instruments" "$name" >"$work/writer.log" 2>&1; then
    report fail "instrument written" "$(cat "$work/writer.log")"
    rm -rf "$work"
    work=""
    return
  fi

  local case_start=$SECONDS
  [ "$format" = VST3 ] && index_for_ardour "$plugins" "$instruments"

  # shellcheck disable=SC2046
  session_run new "new session, saved, loaded again" "$work/session" "$work/session-new.log" $(notes_for "$name")

  # The plug-in, made anew, starts on the first instrument of its folder; the session's
  # instrument must then replace it. The one listed first sounds below key 12 only, so
  # note 60 tells which of them plays.
  "$writer" "$instruments" low-keys-only "00 listed first" >/dev/null 2>&1
  # shellcheck disable=SC2046
  session_run reopen "session reopened, another instrument listed first" "$work/session" "$work/session-reopen.log" $(notes_for "$name")
  echo "---- $name [$label]: $((SECONDS - case_start)) s"

  if [ -n "${NSP_DAW_KEEP:-}" ]; then
    echo "---- kept $work"
  else
    rm -rf "$work"
  fi
  work=""
}

# The VST3 scanner's checks on the bundle in plugins, then the bundle indexed for the
# sessions: they read Ardour's VST3 cache only.
index_for_ardour() {
  local plugins=$1 instruments=$2
  scan_check "$plugins/NSPWin.vst3" "$work/scan-cache" "$work/scan.log"

  # Ardour looks for VST3 bundles in its own folders and in the configuration's
  # plugin-path-vst3. Headless Ardour only reads the scanner's cache (it has no rescan),
  # so the bundle is indexed for it first, with a playable instrument in its folder: as
  # when a library loses samples after the plug-in was installed, and the session check
  # does not hang on the scanner check's outcome.
  cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="plugin-path-vst3" value="$plugins"/>
  </Config>
</Ardour>
EOF
  mv "$instruments" "$work/instruments-aside"
  "$writer" "$instruments" good >/dev/null 2>&1
  timeout -k 10 "$scan_limit" env LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q -f "$plugins/NSPWin.vst3" \
    >"$work/index.log" 2>&1
  local status=$?
  if [ "$status" -eq 0 ]; then
    report ok "bundle indexed for Ardour with a playable instrument"
  else
    report fail "bundle indexed for Ardour with a playable instrument" "$(describe_status "$status")"
    show_tail "$work/index.log"
  fi
  rm -rf "$instruments"
  mv "$work/instruments-aside" "$instruments"
}

for name in "$@"; do
  run_case "$name"
done

finish_checks "$*, $label"
