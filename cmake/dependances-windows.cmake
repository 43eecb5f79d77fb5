# The dependencies Debian does not ship built for Windows, made from sources Debian provides (zlib it
# does ship built, below):
# Brotli from its Debian source package (scripts/windows.sh runs `apt-get source brotli`), GoogleTest
# from /usr/src/googletest (package googletest), nlohmann/json's headers (header only) from
# nlohmann-json3-dev. The same target names as the native build, so the rest of the build is shared.

set(KORVEL_BROTLI_SOURCES "" CACHE PATH "Unpacked Debian brotli source (apt-get source brotli)")
if(NOT EXISTS "${KORVEL_BROTLI_SOURCES}/c/include/brotli/decode.h")
  message(FATAL_ERROR "KORVEL_BROTLI_SOURCES=\"${KORVEL_BROTLI_SOURCES}\" holds no Brotli source: "
                      "run scripts/windows.sh, which fetches it with apt-get source brotli.")
endif()
enable_language(C)
file(GLOB KORVEL_BROTLI_C CONFIGURE_DEPENDS "${KORVEL_BROTLI_SOURCES}/c/common/*.c"
     "${KORVEL_BROTLI_SOURCES}/c/dec/*.c" "${KORVEL_BROTLI_SOURCES}/c/enc/*.c")
add_library(korvel_brotli STATIC ${KORVEL_BROTLI_C})
target_include_directories(korvel_brotli SYSTEM PUBLIC "${KORVEL_BROTLI_SOURCES}/c/include")
target_compile_options(korvel_brotli PRIVATE -w)  # third-party C: its own warnings are not ours
add_library(PkgConfig::BROTLI ALIAS korvel_brotli)

# zlib from Debian's libz-mingw-w64-dev, its static archive (each .exe runs alone, no DLL beside it).
find_library(KORVEL_ZLIB_STATIQUE NAMES libz.a REQUIRED)
find_path(KORVEL_ZLIB_ENTETES zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION "${KORVEL_ZLIB_STATIQUE}"
                                            INTERFACE_INCLUDE_DIRECTORIES "${KORVEL_ZLIB_ENTETES}")

# Only nlohmann's own headers are copied beside the build: /usr/include itself must not reach the
# cross compiler (it holds the build machine's C library headers).
file(COPY /usr/include/nlohmann DESTINATION "${CMAKE_BINARY_DIR}/inclus-tiers")
add_library(korvel_nlohmann INTERFACE)
target_include_directories(korvel_nlohmann SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/inclus-tiers")
add_library(nlohmann_json::nlohmann_json ALIAS korvel_nlohmann)

# Build-time tools (the interface embedder) and the tests run through wine, in a prefix of this build
# (scripts/windows.sh creates it), quietly, without the Mono and Gecko installers.
set(KORVEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix the build and the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${KORVEL_WINEPREFIX}" WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=" wine)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

if(KORVEL_TESTS)
  enable_testing()
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest and GTest::gtest_main itself.
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  include(GoogleTest)
  # Tests are listed when ctest runs them (through wine), not by running each one at build time.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
