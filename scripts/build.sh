#!/usr/bin/env bash
# Configures and builds into build/ (or $KIOSTRA_BUILD_DIR). Arguments starting with -D go to
# cmake's configure step (e.g. -DKIOSTRA_WERROR=ON); any other arguments name the targets to
# build (default: all).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KIOSTRA_BUILD_DIR:-build}"
options=()
targets=()
for a in "$@"; do
  case "$a" in
    -D*) options+=("$a") ;;
    *) targets+=("$a") ;;
  esac
done
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$build" -j"$(nproc)"
fi
