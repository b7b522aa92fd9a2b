# The Windows programs link every library statically, so that a user runs
# them with no further install: the pkg-config targets get the static link
# lines. SDL's main wrapper and its GUI-subsystem flag are left out: the
# programs have a main of their own and keep their console for the log.
foreach(module SDL2 FREETYPE VORBISFILE MPG123)
  set(flags ${${module}_STATIC_LDFLAGS})
  list(REMOVE_ITEM flags -mwindows -lSDL2main)
  set_property(TARGET PkgConfig::${module} PROPERTY INTERFACE_LINK_LIBRARIES "${flags}")
  set_property(TARGET PkgConfig::${module} PROPERTY INTERFACE_LINK_OPTIONS "")
  get_target_property(options PkgConfig::${module} INTERFACE_COMPILE_OPTIONS)
  if(options)
    list(REMOVE_ITEM options -Dmain=SDL_main)
    set_property(TARGET PkgConfig::${module} PROPERTY INTERFACE_COMPILE_OPTIONS "${options}")
  endif()
endforeach()
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)
# The C++ runtime and the thread library too. Included by the build and by
# ZavikConfig.cmake, so a game on the installed framework links the same way.
add_link_options(-static)
