# cmake -DSOURCE_DIR=<repo> [-DCLANG_FORMAT=<program>] -P CheckFormat.cmake
# Checks every tracked C++ source against the repository's .clang-format without changing
# any. Without clang-format (which scripts/deps.sh installs) it fails, unless the environment
# has KIOSTRA_SKIP_MISSING_TOOLS=1: then it says so on a line the test takes as "skipped".
cmake_policy(VERSION 3.25)
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  unset(CLANG_FORMAT CACHE)
  unset(CLANG_FORMAT)
  find_program(CLANG_FORMAT NAMES clang-format clang-format-14 clang-format-15 clang-format-16)
endif()
if(NOT CLANG_FORMAT)
  if("$ENV{KIOSTRA_SKIP_MISSING_TOOLS}" STREQUAL "1")
    message("Skipped: clang-format is not installed (KIOSTRA_SKIP_MISSING_TOOLS=1)")
    return()
  endif()
  message(FATAL_ERROR "clang-format is not installed: scripts/deps.sh installs it "
                      "(KIOSTRA_SKIP_MISSING_TOOLS=1 skips this check)")
endif()

# The tracked files when this is a git checkout, so that a stray local file does not count;
# every source under the tree otherwise (an exported tarball).
set(_files "")
find_program(GIT NAMES git)
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT} ls-files -- "*.cpp" "*.h"
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE _listed RESULT_VARIABLE _git_rc)
  if(_git_rc EQUAL 0)
    string(REPLACE "\n" ";" _files "${_listed}")
    list(FILTER _files EXCLUDE REGEX "^$")
  endif()
endif()
if(NOT _files)
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
  list(FILTER _files EXCLUDE REGEX "^(build|\\.git)/")
endif()
list(LENGTH _files _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "no C++ sources found under ${SOURCE_DIR}")
endif()

# A few hundred files per call keeps the command line short.
set(_failed 0)
set(_start 0)
while(_start LESS _count)
  math(EXPR _left "${_count} - ${_start}")
  if(_left GREATER 200)
    set(_left 200)
  endif()
  list(SUBLIST _files ${_start} ${_left} _batch)
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${_batch}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    set(_failed 1)
  endif()
  math(EXPR _start "${_start} + ${_left}")
endwhile()
if(_failed)
  message(FATAL_ERROR "files above differ from .clang-format: run clang-format -i on them")
endif()
message("${_count} files match .clang-format")
