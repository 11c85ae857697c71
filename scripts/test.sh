#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the Release build with the plug-in,
# its host tests under a virtual display, then the engine tests under AddressSanitizer
# with UndefinedBehaviorSanitizer and under ThreadSanitizer.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
passed=0
failed=0
status=0

run_suite() {   # name build-dir ctest-wrapper... -- cmake-options...
  local name=$1 dir=$2; shift 2
  local wrapper=()
  while [ "$1" != "--" ]; do wrapper+=("$1"); shift; done
  shift
  echo "=== $name: configure and build ($dir)"
  if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; status=1; return
  fi
  if ! cmake --build "$dir" -j"$jobs" >"$dir.build.log" 2>&1; then
    tail -n 80 "$dir.build.log"; status=1; return
  fi
  echo "=== $name: tests"
  local log="$dir.ctest.log"
  "${wrapper[@]}" ctest --test-dir "$dir" --output-on-failure --timeout 600 -j"$jobs" 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local total bad
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
  else
    status=1
  fi
}

mkdir -p out
run_suite "Release" out/release xvfb-run -a -s "-screen 0 1280x1024x24" -- \
  -DCMAKE_BUILD_TYPE=Release
run_suite "AddressSanitizer + UndefinedBehaviorSanitizer" out/asan env -- \
  -DCMAKE_BUILD_TYPE=Debug -DNSP_BUILD_PLUGIN=OFF -DNSP_SANITIZE=address
run_suite "ThreadSanitizer" out/tsan env TSAN_OPTIONS=halt_on_error=1 -- \
  -DCMAKE_BUILD_TYPE=Debug -DNSP_BUILD_PLUGIN=OFF -DNSP_SANITIZE=thread

echo
echo "All suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
