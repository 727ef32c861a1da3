# The hardening a Debian package is expected to have (dpkg-buildflags' defaults; lintian's
# hardening-* tags check the binary): position-independent executables, stack protector and
# stack-clash protection, fortified C library calls (in optimised builds: they need the
# optimiser), and a read-only relocation table bound at start (relro, now).
option(SD_HARDEN "Build with the usual hardening flags" ON)
if(NOT SD_HARDEN OR EMSCRIPTEN)
  return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  add_compile_options(-fcf-protection)
endif()
if(NOT SD_SANITIZE AND NOT SD_FUZZ)
  # The sanitizers replace the C library calls that fortify checks.
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
