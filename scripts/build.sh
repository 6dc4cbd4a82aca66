#!/usr/bin/env bash
# Configures and builds into build/ (or $KIOSTRA_BUILD_DIR). Arguments starting with -D go to
# cmake's configure step (e.g. -DKIOSTRA_WERROR=ON); any other arguments name the targets to
# build (default: all).
# The folder is configured only when it has no cache or was configured with other options: make
# runs CMake again by itself when a CMake file changed. Configuring and building hold the
# folder's lock alone, and wait for a test run in it to end (scripts/build-lock.sh); when
# nothing is out of date the script only looks, which a test run does not hold up.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-lock.sh
build="${KIOSTRA_BUILD_DIR:-build}"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
for a in "$@"; do
  case "$a" in
    -D*) options+=("$a") ;;
    *) targets+=("$a") ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(all)
configured_with="$build/CMakeFiles/kiostra-options"

configure_needed() {
  [ ! -f "$build/CMakeCache.txt" ] || [ "$(cat "$configured_with" 2>/dev/null)" != "$(printf '%s\n' "${options[@]}")" ]
}

# Whether make would run CMake again before building, as its own check of the build system
# decides: a CMake input newer than what was generated from it, or a folder's file list changed.
build_system_stale() {
  local list="$build/CMakeFiles/Makefile.cmake" input
  [ -f "$list" ] || return 0
  # A changed file list marks the build system stale by touching a stamp among its inputs.
  if [ -f "$build/CMakeFiles/VerifyGlobs.cmake" ]; then
    cmake -P "$build/CMakeFiles/VerifyGlobs.cmake" >/dev/null 2>&1 9>&- || return 0
  fi
  while read -r input; do
    [[ "$input" = /* ]] || input="$build/$input"
    if [ ! -e "$input" ] || [ "$input" -nt "$build/Makefile" ] || [ "$input" -nt "$build/CMakeFiles/cmake.check_cache" ]; then
      return 0
    fi
  done < <(sed -n '/^set(CMAKE_MAKEFILE_DEPENDS$/,/^ *)$/s/^ *"\(.*\)"$/\1/p' "$list")
  return 1
}

# Whether anything of the targets is out of date: make's dry run lists only its own steps (the
# recursion, dependency scans, progress, Qt's moc check) when there is nothing to build.
build_needed() {
  local planned
  if configure_needed || build_system_stale; then return 0; fi
  planned="$(cmake --build "$build" --target "${targets[@]}" -- -n 2>&1 9>&-)" || return 0
  grep -vqE -e '^$' -e '--check-build-system|VerifyGlobs\.cmake|cmake_progress_start|cmake_depends|cmake_autogen|"Built target|"Automatic MOC' \
    -e ' -f [^ ]*CMakeFiles/[^ ]*(build\.make|Makefile2) ' <<<"$planned"
}

build_lock_open "$build"
if ! configure_needed; then
  build_lock -s
  build_needed || exit 0
fi
build_lock -x
if configure_needed; then
  rm -f "$configured_with"
  cmake -S . -B "$build" "${options[@]}" >/dev/null 9>&-
  printf '%s\n' "${options[@]}" >"$configured_with"
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" 9>&-
# Once more: make takes the header lists of the files it compiled into its dependencies only at
# the next build, and until then a look would miss a changed header.
cmake --build "$build" --target "${targets[@]}" >/dev/null 9>&-
