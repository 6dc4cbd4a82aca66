#!/usr/bin/env bash
# Gives the administrator of user maintenance a new password, for one that is lost: asked
# twice on a terminal (empty: one is generated and printed once), or read as one line from the
# standard input. The password is stored as a hash in the installation settings, as
# scripts/run.sh stores the first one; nothing else changes.
#   KIOSTRA_SETTINGS_DIR settings folder (default: ~/.config/Kiostra)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Configured as scripts/test.sh configures build/, so that neither rebuilds everything.
scripts/build.sh -DKIOSTRA_WERROR=ON kiostra-setup >/dev/null
exec build/bin/kiostra-setup password
