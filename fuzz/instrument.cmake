# Included by the top-level CMakeLists.txt when SD_FUZZ is ON, before any target exists: every
# target of this build is compiled for libFuzzer's coverage and with AddressSanitizer and
# UndefinedBehaviorSanitizer, so the fuzz targets see into the game's code.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SD_FUZZ needs clang (configure with CC=clang CXX=clang++, or run scripts/fuzz.sh)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
