# The platform layer's sources for the system being built. A file in a
# windows/ folder is the Windows form of the file of the same name in the
# folder above: on Windows it takes that file's place, elsewhere it is left
# out. A windows/ file with no namesake above is Windows-only.
file(GLOB_RECURSE ZAVIK_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
set(zavik_windows_forms ${ZAVIK_PLATFORM_SOURCES})
list(FILTER zavik_windows_forms INCLUDE REGEX "/windows/[^/]+\\.cpp$")
if(zavik_windows_forms)
  list(REMOVE_ITEM ZAVIK_PLATFORM_SOURCES ${zavik_windows_forms})
endif()
if(WIN32)
  foreach(form ${zavik_windows_forms})
    get_filename_component(folder ${form} DIRECTORY)
    get_filename_component(name ${form} NAME)
    get_filename_component(parent ${folder} DIRECTORY)
    list(REMOVE_ITEM ZAVIK_PLATFORM_SOURCES ${parent}/${name})
  endforeach()
  list(APPEND ZAVIK_PLATFORM_SOURCES ${zavik_windows_forms})
endif()
