# Writes OUT (a header defining SD_REVISION) with the source revision the build comes from: the
# commit, with "-dirty" when tracked files differ from it; SD_REVISION in the environment wins (a
# build from a source archive has no git); "unknown" when neither says. The file is rewritten only
# when the text changes, so a build without a new commit recompiles nothing.
# Usage: cmake -DSOURCE_DIR=... -DOUT=... -P revision.cmake
set(revision "$ENV{SD_REVISION}")
if(revision STREQUAL "")
  execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR revision STREQUAL "")
    set(revision "unknown")
  else()
    execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND revision "-dirty")
    endif()
  endif()
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "" revision "${revision}")
set(text "// Made by cmake/revision.cmake at build time.\n#pragma once\n#define SD_REVISION \"${revision}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
