#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test twice: under
# C.UTF-8, and under the Greek locale a shop's desktop runs (generated when missing).
# With --sanitize: built with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/, and every test run there under C.UTF-8 (the locale passes find conversions,
# which the sanitizers do not look at; one pass keeps the slow build's run short).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
options=(-DKIOSTRA_WERROR=ON)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  options+=(-DKIOSTRA_SANITIZE=ON)
  sanitize=1
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
  export UBSAN_OPTIONS="print_stacktrace=1"
fi
scripts/deps.sh
KIOSTRA_BUILD_DIR="$build" scripts/build.sh "${options[@]}"
export QT_QPA_PLATFORM=offscreen

if ! locale -a 2>/dev/null | grep -qiE '^el_GR\.utf-?8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO localedef -i el_GR -f UTF-8 el_GR.UTF-8
fi

# The tests read the folder's files (their lists of cases, the programs): held shared through
# both passes, so that no script configures or builds in it until they end.
source scripts/build-lock.sh
build_lock_open "$build"
build_lock -s
cd "$build"
# A failed pass ends with what its failed tests said, so that the last lines of a long log tell
# why: the assertions and the messages around them, a few lines each.
failures_last() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $3; n = 0; after = 0 }
    /^<end of output>$/ { inside = 0 }
    inside && (/: Failure$|[Ee]rror:/ || after > 0) {
      if (n < 24) kept[++n] = substr($0, 1, 300)
      after = /: Failure$/ ? 10 : after - 1
    }
    /^Output:$/ { inside = 1 }
    /^Test Failed|\*\*\*(Timeout|Exception)|^Test (SEGFAULT|Child aborted)/ {
      print "-- " name ": " $0
      for (i = 1; i <= n; ++i) print "   " kept[i]
    }
  ' Testing/Temporary/LastTest.log 2>/dev/null | tail -n 80
}
run_suite() {
  local status=0
  ctest --output-on-failure -j"$(nproc)" --timeout 600 9>&- || status=$?
  if [ "$status" -ne 0 ]; then
    echo "== what the failed tests said"
    failures_last
  fi
  return "$status"
}

echo "== the suite under C.UTF-8"
LC_ALL=C.UTF-8 run_suite
if [ "$sanitize" = 1 ]; then exit 0; fi
# Under the Greek locale the tests keep its decimal comma in the C library (the programs pin
# it back to "C"), so that a conversion that depends on it fails here.
echo "== the suite under el_GR.UTF-8"
LC_ALL=el_GR.UTF-8 KIOSTRA_TEST_NATIVE_NUMERIC=1 run_suite
