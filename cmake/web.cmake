# The browser build (emscripten): the libraries the desktop build finds as packages are made here
# from what the machine has, without package look-ups (they fail under emscripten) and without
# -I/usr/include (it would pull in the host's C library headers).
#
#   header-only libraries  a folder of symlinks to nlohmann/, glm/, the stb headers and
#                          tiny_gltf.h, -isystem
#   SQLite                 compiled from its amalgamation (SD_SQLITE_DIR; scripts/web-setup.sh)
#   GoogleTest             compiled from Debian's source in /usr/src/googletest
#
# Everything compiles with exceptions on; routines use <experimental/coroutine> through
# platform/base/coroutine.h. Executables built here run under node (NODERAWFS: the real file system),
# except the game page of src/backend/web/.

set(SD_SQLITE_DIR "${PROJECT_SOURCE_DIR}/node_modules/better-sqlite3/deps/sqlite3"
    CACHE PATH "Folder holding the SQLite amalgamation (sqlite3.c and sqlite3.h)")
set(SD_NODE "node" CACHE STRING "The node executable that runs the headless game and the tests")

add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

set(sd_sysinc "${CMAKE_BINARY_DIR}/sysinc")
file(MAKE_DIRECTORY "${sd_sysinc}")
foreach(dir nlohmann glm)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${sd_sysinc}/${dir}" SYMBOLIC)
endforeach()
file(GLOB sd_stb_headers /usr/include/stb/*.h)
foreach(header ${sd_stb_headers})
  get_filename_component(header_name ${header} NAME)
  file(CREATE_LINK "${header}" "${sd_sysinc}/${header_name}" SYMBOLIC)
endforeach()

# tinygltf, for the models: one header (platform/model.cpp compiles its implementation).
if(NOT EXISTS /usr/include/tiny_gltf.h)
  message(FATAL_ERROR "/usr/include/tiny_gltf.h is missing: run scripts/install-deps.sh")
endif()
file(CREATE_LINK /usr/include/tiny_gltf.h "${sd_sysinc}/tiny_gltf.h" SYMBOLIC)

add_library(sd_web_headers INTERFACE)
target_include_directories(sd_web_headers SYSTEM INTERFACE "${sd_sysinc}")
add_library(nlohmann_json::nlohmann_json ALIAS sd_web_headers)
add_library(glm::glm ALIAS sd_web_headers)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

if(NOT EXISTS "${SD_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "No SQLite amalgamation in ${SD_SQLITE_DIR}: run scripts/web-setup.sh")
endif()
add_library(sd_sqlite STATIC "${SD_SQLITE_DIR}/sqlite3.c")
target_include_directories(sd_sqlite SYSTEM PUBLIC "${SD_SQLITE_DIR}")
# One thread, no extension loading; the rest as SQLite ships it.
target_compile_definitions(sd_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
target_compile_options(sd_sqlite PRIVATE -O2 -w)
add_library(SQLite::SQLite3 ALIAS sd_sqlite)
# Tests include <sqlite3.h> to damage saves on purpose; on the desktop it is a system header.
include_directories(SYSTEM "${SD_SQLITE_DIR}")

# Runs a node executable of this build: emscripten 3.1.6's output needs node's fetch off.
set(CMAKE_CROSSCOMPILING_EMULATOR "${SD_NODE};--no-experimental-fetch")

# Link options of every executable that runs under node.
set(SD_NODE_LINK_OPTIONS -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

function(sd_web_node_executable target)
  target_link_options(${target} PRIVATE ${SD_NODE_LINK_OPTIONS} "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/cmake/node-env.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/node-env.js)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
endfunction()

# GoogleTest from Debian's source package (googletest), for the unit tests under node.
function(sd_web_gtest)
  if(TARGET GTest::gtest)
    return()
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own CMake files name the targets GTest::gtest, GTest::gmock and so on.
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
  endforeach()
endfunction()
