# What the Ardour runners share, sourced by them: the plug-in's names, Debian's Ardour
# programs, one line per check, the closing summary, and which format a bundle is. A runner
# sets check_label, the name each line carries.
plugin_name="Demo - Velmora"
plugin_vendor="Qarsten Instrument Sounds"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
ardour_lua=/usr/bin/ardour7-lua

passed=0
failed=0
check_label=""

report() {   # ok|fail what [detail]
  local detail=${3:+: $3}
  if [ "$1" = ok ]; then
    passed=$((passed + 1)); echo "PASS $check_label $2$detail"
  else
    failed=$((failed + 1)); echo "FAIL $check_label $2$detail"
  fi
}

# Ends the run with its summary: exit status 0 when every check passed.
finish_checks() {   # what-was-run
  local total=$((passed + failed))
  if [ "$failed" -eq 0 ]; then
    echo "All $total checks passed ($1)"
    exit 0
  fi
  echo "$failed of $total checks failed ($1)"
  exit 1
}

# LV2 for an .lv2 bundle, VST3 otherwise.
bundle_format() {   # bundle
  case "$1" in
    *.lv2|*.lv2/) echo LV2 ;;
    *) echo VST3 ;;
  esac
}
