# Sourced by the scripts that use a build folder. The folder's lock file is held on descriptor 9:
# alone by whoever configures or builds, shared by a test run and by a look at whether anything
# needs building, so that nothing is rewritten under tests that read the folder's files while
# a till whose programs are built starts at once. Commands started under the lock get the
# descriptor closed (9>&-): a process a test leaves running must not keep the folder locked.

# build_lock_open <folder>
build_lock_open() {
  build_lock_folder="$1"
  mkdir -p "$1" && exec 9>>"$1/.lock"
}

# build_lock -s (shared) | -x (alone); says once that it waits when the lock is taken.
build_lock() {
  flock -n "$1" 9 && return 0
  if [ -z "${build_lock_told:-}" ]; then
    echo "waiting for $build_lock_folder/: another script is building or testing in it" >&2
    build_lock_told=1
  fi
  flock "$1" 9
}
