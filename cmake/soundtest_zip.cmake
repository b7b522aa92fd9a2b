# zavik_soundtest.zip for Windows users: the sound test and the TestSound.wav
# it plays, side by side in one folder, made by our own tone generator (run
# under the emulator, Wine, when cross-built). Unpacked anywhere, it runs as
# it is: the program links everything statically and writes Log.txt where
# it starts.
#   cmake --build build-windows --target zavik_soundtest_zip
set(zavik_zip_folder ${CMAKE_BINARY_DIR}/zavik_soundtest)
set(zavik_zip ${CMAKE_BINARY_DIR}/zavik_soundtest.zip)
add_custom_command(OUTPUT ${zavik_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zavik_zip_folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zavik_zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zavik_soundtest> ${zavik_zip_folder}
  # The debugging information is for us, not for the player's download.
  COMMAND ${CMAKE_STRIP} ${zavik_zip_folder}/$<TARGET_FILE_NAME:zavik_soundtest>
  COMMAND zavik_tonegen ${zavik_zip_folder}/TestSound.wav 5
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zavik_zip} --format=zip zavik_soundtest
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS zavik_soundtest zavik_tonegen
  COMMENT "packing zavik_soundtest.zip" VERBATIM)
add_custom_target(zavik_soundtest_zip DEPENDS ${zavik_zip})
