# Cross-builds for Windows x86-64 with Debian's MinGW-w64 compiler (the POSIX
# thread model, so the C++ thread library works). Libraries are looked up in
# the prefix scripts/build-windows-deps fills, and programs run under Wine.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZAVIK_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZAVIK_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAVIK_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAVIK_MINGW_HOST}-windres)

if(DEFINED ENV{ZAVIK_MINGW_CACHE})
  set(ZAVIK_MINGW_PREFIX $ENV{ZAVIK_MINGW_CACHE}/${ZAVIK_MINGW_HOST})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(ZAVIK_MINGW_PREFIX $ENV{XDG_CACHE_HOME}/zavik-mingw/${ZAVIK_MINGW_HOST})
else()
  set(ZAVIK_MINGW_PREFIX $ENV{HOME}/.cache/zavik-mingw/${ZAVIK_MINGW_HOST})
endif()
# Where a game looks for the installed framework (-DCMAKE_PREFIX_PATH=...)
# is a root of its own, so that find_package(Zavik) finds it there.
set(CMAKE_FIND_ROOT_PATH /usr/${ZAVIK_MINGW_HOST} ${ZAVIK_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${ZAVIK_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
