# Every outside package the build needs, found once. A missing one stops the configure step with
# the Debian package to install, so a missing install step can never shrink the build or the suite.
function(cartrex_require found what packages)
  if(NOT ${found})
    message(FATAL_ERROR
      "Cartrex needs ${what}, which was not found. Install the Debian package(s) ${packages} "
      "(scripts/setup.sh installs everything), or turn the option that needs it off.")
  endif()
endfunction()

find_package(PkgConfig)
cartrex_require(PKG_CONFIG_FOUND "pkg-config" pkg-config)
find_package(Threads REQUIRED)

pkg_check_modules(HIDAPI_HIDRAW IMPORTED_TARGET hidapi-hidraw)
cartrex_require(HIDAPI_HIDRAW_FOUND "hidapi (hidraw backend)" libhidapi-dev)

if(CARTREX_GUI)
  find_package(Qt5 5.12 COMPONENTS Core Gui Widgets Test)
  cartrex_require(Qt5_FOUND "Qt 5.12 or later (Core, Gui, Widgets, Test)" qtbase5-dev)
  find_program(CARTREX_LRELEASE lrelease PATHS /usr/lib/qt5/bin)
  cartrex_require(CARTREX_LRELEASE "Qt's lrelease" qttools5-dev-tools)
  set(CMAKE_AUTOMOC ON)
endif()

# The simulator and the tests: independent cipher and CRCs, libmgba's cartridge models.
find_package(OpenSSL COMPONENTS Crypto)
cartrex_require(OpenSSL_FOUND "libcrypto (OpenSSL)" libssl-dev)
find_package(ZLIB)
cartrex_require(ZLIB_FOUND "zlib" zlib1g-dev)
find_package(Boost)
cartrex_require(Boost_FOUND "the Boost headers" libboost-dev)
# libmgba-dev ships no pkg-config file: find the library and its headers directly.
find_library(MGBA_LIBRARY mgba)
find_path(MGBA_INCLUDE_DIR mgba/flags.h)
cartrex_require(MGBA_LIBRARY "libmgba" libmgba-dev)
cartrex_require(MGBA_INCLUDE_DIR "libmgba's headers" libmgba-dev)
if(CARTREX_FUSE_TESTS)
  pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
  cartrex_require(FUSE3_FOUND "libfuse3 (the simulated reader's drive)" "libfuse3-dev fuse3")
endif()

find_package(GTest)
cartrex_require(GTest_FOUND "GoogleTest" "googletest libgtest-dev libgmock-dev")
if(CARTREX_BENCHMARKS)
  find_package(benchmark)
  cartrex_require(benchmark_FOUND "Google Benchmark" libbenchmark-dev)
  find_program(CARTREX_LUA54 NAMES lua5.4 lua54)
  cartrex_require(CARTREX_LUA54 "Lua 5.4 (the engine benchmarks' reference)" lua5.4)
endif()
