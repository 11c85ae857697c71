#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the Release build with the plug-in,
# its host tests under a virtual display, then the engine tests under AddressSanitizer
# with UndefinedBehaviorSanitizer and under ThreadSanitizer, and the plug-in's own code
# with its JUCE-side tests under ThreadSanitizer (their editor tests need a display too),
# and last every libFuzzer target built with clang and run briefly from its seeds. After
# the Release build, the formatted files are checked with clang-format and the engine,
# model and processor with clang-tidy (each counts as one test).
# Each suite is a CMake preset (CMakePresets.json); its counts come from the result file
# CTest writes.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh || exit 1

jobs=$(nproc)
passed=0
failed=0
failed_names=()
status=0

# The value of one of the counts of the <testsuite> element of a JUnit file (the first
# attribute of that name in the file; test cases carry none of them).
suite_count() {   # file attribute
  grep -m 1 -o "\b$2=\"[0-9]*\"" "$1" | grep -o '[0-9]\+'
}

# A suite that could not be built or gave no results counts as one failure, named: the
# summary must never read "0 failed" when a suite did not run.
suite_broken() {   # title what
  failed=$((failed + 1)); failed_names+=("$1: $2"); status=1
}

run_suite() {   # title preset ctest-wrapper...
  local title=$1 preset=$2; shift 2
  local dir="out/$preset"
  mkdir -p "$dir"
  echo "=== $title: configure and build (preset $preset)"
  if ! cmake --preset "$preset" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; suite_broken "$title" "configure"; return
  fi
  if ! cmake --build --preset "$preset" -j"$jobs" >"$dir.build.log" 2>&1; then
    tail -n 80 "$dir.build.log"; suite_broken "$title" "build"; return
  fi
  echo "=== $title: tests"
  local results="$dir/ctest-results.xml"
  rm -f "$results"
  "$@" ctest --preset "$preset" --timeout 600 -j"$jobs" --output-junit "$PWD/$results" || status=1
  if [ ! -s "$results" ]; then
    echo "no result file from CTest: $results"; suite_broken "$title" "no results"; return
  fi
  local total bad skipped
  total=$(suite_count "$results" tests)
  bad=$(suite_count "$results" failures)
  skipped=$(suite_count "$results" skipped)
  passed=$((passed + total - bad - ${skipped:-0}))
  failed=$((failed + bad))
  local name
  while IFS= read -r name; do
    failed_names+=("$title: $name")
  done < <(grep -o '<testcase name="[^"]*"[^>]*status="fail"' "$results" | sed 's/^<testcase name="\([^"]*\)".*/\1/')
}

# A check that is one command, counted as one test.
run_check() {   # title command...
  local title=$1; shift
  echo "=== $title"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); failed_names+=("$title"); status=1
  fi
}

run_suite "Release" release xvfb-run -a -s "-screen 0 1280x1024x24"
run_check "clang-format" bash scripts/check-format.sh
run_check "clang-tidy" bash scripts/check-tidy.sh out/release
run_suite "AddressSanitizer + UndefinedBehaviorSanitizer" asan env
run_suite "ThreadSanitizer" tsan env TSAN_OPTIONS=halt_on_error=1
run_suite "ThreadSanitizer, the plug-in's code" tsan-plugin xvfb-run -a -s "-screen 0 1280x1024x24" \
  env TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/plugin/tsan-suppressions.txt"
run_suite "libFuzzer targets, short runs" fuzz env

echo
# The failures last, where a log cut to its end still shows them.
for name in "${failed_names[@]}"; do
  echo "failed: $name"
done
echo "All suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
