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
# (asked for on a terminal; otherwise generated and printed once, as the last lines before the
# program starts and again when it ends while it still holds). Files and settings that already
# exist are never replaced. A lost administrator password: scripts/admin-password.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Configured as scripts/test.sh configures build/: other flags would make the next run of
# either rebuild everything.
if [ "${1:-}" = "brelvo" ]; then
  scripts/build.sh -DKIOSTRA_WERROR=ON Brelvo kiostra-setup templates
else
  scripts/build.sh -DKIOSTRA_WERROR=ON Kiostra kiostra-setup templates
fi
export KIOSTRA_PROGRAM_DIR="${KIOSTRA_PROGRAM_DIR:-$HOME/Kiostra}"
mkdir -p "$KIOSTRA_PROGRAM_DIR"
[ -e "$KIOSTRA_PROGRAM_DIR/vastora.mdb" ] || cp build/bin/vastora.mdb "$KIOSTRA_PROGRAM_DIR/vastora.mdb"
# The user database holds the password hashes: readable by its owner only.
[ -e "$KIOSTRA_PROGRAM_DIR/qorvex.mdb" ] || install -m 600 build/bin/qorvex.mdb "$KIOSTRA_PROGRAM_DIR/qorvex.mdb"
chmod 600 "$KIOSTRA_PROGRAM_DIR/qorvex.mdb"
made="$(build/bin/kiostra-setup installation)"
# What the set-up made (the administrator and, when generated, the password) comes last and
# apart from the build's lines.
tell() {
  [ -n "$1" ] || return 0
  printf '\n==================== Kiostra: first run ====================\n%s\n' "$1"
  printf '=============================================================\n\n'
}
tell "$made"
program=build/bin/Kiostra
[ "${1:-}" = "brelvo" ] && program=build/bin/Brelvo
[ -n "$made" ] || exec "$program"
status=0
"$program" || status=$?
# Told again only while it still holds: scripts/admin-password.sh may have replaced it meanwhile.
tell "$(printf '%s\n' "$made" | build/bin/kiostra-setup reminder)"
exit "$status"
