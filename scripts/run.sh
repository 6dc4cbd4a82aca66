#!/usr/bin/env bash
# Installs what is missing, builds only the programs it runs, prepares a program folder and
# starts Kiostra (or, as `scripts/run.sh brelvo`, the new-company utility Brelvo on the same
# folders). scripts/test.sh builds the tests and benchmarks.
#   KIOSTRA_PROGRAM_DIR  program folder (default: ~/Kiostra)
#   KIOSTRA_SETTINGS_DIR settings folder (default: ~/.config/Kiostra)
#
# On the first run the program folder receives the empty template (vastora.mdb) and the
# empty user database (qorvex.mdb) of the build, and the installation settings are made:
# a credential key, and the administrator who opens user maintenance in the login window
# (asked for on a terminal; otherwise generated and printed once). Files and settings that
# already exist are never replaced.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ "${1:-}" = "brelvo" ]; then
  scripts/build.sh -DKIOSTRA_WERROR=OFF Brelvo kiostra-setup templates
else
  scripts/build.sh -DKIOSTRA_WERROR=OFF Kiostra kiostra-setup templates
fi
export KIOSTRA_PROGRAM_DIR="${KIOSTRA_PROGRAM_DIR:-$HOME/Kiostra}"
mkdir -p "$KIOSTRA_PROGRAM_DIR"
[ -e "$KIOSTRA_PROGRAM_DIR/vastora.mdb" ] || cp build/bin/vastora.mdb "$KIOSTRA_PROGRAM_DIR/vastora.mdb"
# The user database holds the password hashes: readable by its owner only.
[ -e "$KIOSTRA_PROGRAM_DIR/qorvex.mdb" ] || install -m 600 build/bin/qorvex.mdb "$KIOSTRA_PROGRAM_DIR/qorvex.mdb"
chmod 600 "$KIOSTRA_PROGRAM_DIR/qorvex.mdb"
build/bin/kiostra-setup installation
if [ "${1:-}" = "brelvo" ]; then
  exec build/bin/Brelvo
fi
exec build/bin/Kiostra
