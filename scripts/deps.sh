#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when missing.
# Another installation or a desktop's automatic update may hold the package manager's lock: the
# installation waits for it (saying so once) and fails only when it is not let go within
# KIOSTRA_PACKAGE_LOCK_WAIT seconds (5 minutes; anything but a whole number is refused at once).
# KIOSTRA_PACKAGE_LOCKS (paths separated by ":") names other lock files to wait for, so that a
# test can hold a stand-in.
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libgl-dev libxcb1-dev libxcb-xinput-dev libx11-dev
  libsqlite3-dev libsodium-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2 poppler-utils locales qt6-translations-l10n
  clang-format git
  # The real screen's checks: a virtual X server, a window manager, xprop and xdotool.
  xvfb xauth openbox x11-utils xdotool
)
IFS=: read -r -a LOCKS <<<"${KIOSTRA_PACKAGE_LOCKS:-/var/lib/dpkg/lock-frontend:/var/lib/dpkg/lock:/var/lib/apt/lists/lock:/var/cache/apt/archives/lock}"
LOCK_WAIT="${KIOSTRA_PACKAGE_LOCK_WAIT:-300}"
# A bound that is no number would make every comparison with it fail, and the wait never end.
if ! [[ "$LOCK_WAIT" =~ ^[0-9]{1,9}$ ]]; then
  echo "KIOSTRA_PACKAGE_LOCK_WAIT must be a whole number of seconds, not \"$LOCK_WAIT\"." >&2
  exit 1
fi

# Whether a process holds a lock on one of the lock files (dpkg and apt lock with fcntl, flock
# users with flock: the kernel's list of locks shows both, to any user, by device and inode).
# A lock file that is there but cannot be looked at (a folder this user may not search, a loop
# of links, no list of locks) may be held for all we know: the set-up stops and says so, never
# runs the package manager past it.
lock_held() {
  local file id found
  for file in "${LOCKS[@]}"; do
    if ! id=$(LC_ALL=C stat -L -c '%Hd %Ld %i' -- "$file" 2>&1); then
      case "$id" in
        *"No such file or directory"* | *"Not a directory"*) continue ;;
      esac
      cannot_examine "$file" "${id##*: }"
    fi
    read -r major minor inode <<<"$id"
    found=0
    LC_ALL=C awk -v id="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
      '{ for (i = 1; i <= NF; i++) if ($i == id) found = 1 } END { exit !found }' /proc/locks 2>/dev/null || found=$?
    case "$found" in
      0) return 0 ;;
      1) ;;
      *) cannot_examine "$file" "the list of locks (/proc/locks) cannot be read" ;;
    esac
  done
  return 1
}

cannot_examine() {
  echo "The package manager's lock file $1 cannot be examined ($2), so whether another" \
    "installation holds it cannot be told. Run this as a user who may examine it." >&2
  exit 1
}

wait_for_package_manager() {
  local start=$SECONDS said=0
  while lock_held; do
    if [ "$said" = 0 ]; then
      echo "The package manager is busy (another installation or an automatic update): waiting for it to finish..."
      said=1
    fi
    if [ $((SECONDS - start)) -ge "$LOCK_WAIT" ]; then
      echo "The package manager was not let go within $LOCK_WAIT seconds. Wait for the other installation or" \
        "update to finish and run this again." >&2
      exit 1
    fi
    sleep 1
  done
  return 0
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  # apt waits too, for a lock taken between the look and its own start.
  wait_for_package_manager
  $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" update -qq
  wait_for_package_manager
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
