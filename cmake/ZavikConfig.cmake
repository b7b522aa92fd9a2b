# find_package(Zavik) gives Zavik::zavik, the framework with the platform
# layer. Both are static, so the libraries they use are looked up here too.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
find_dependency(ZLIB)
find_dependency(PNG)
find_dependency(JPEG)
find_dependency(PkgConfig)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# Windows finds fonts through its own font mapper, and links statically.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_libraries.cmake)
else()
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/ZavikTargets.cmake)
