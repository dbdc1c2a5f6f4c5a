# Our Commodore 64 keyboard table, written by the build tool into the test
# build, for the test that reads it as the program does.
set(_c64_keyboard_bin ${CMAKE_CURRENT_BINARY_DIR}/c64_keyboard.bin)
add_custom_command(OUTPUT ${_c64_keyboard_bin}
  COMMAND make_keyboard_bin ${C64_KEYBOARD_SOURCE} ${_c64_keyboard_bin}
  DEPENDS make_keyboard_bin ${C64_KEYBOARD_SOURCE}
  COMMENT "Generating the Commodore 64 keyboard table for the tests")
add_custom_target(test_c64_keyboard_bin DEPENDS ${_c64_keyboard_bin})
add_dependencies(test_systems_c64 test_c64_keyboard_bin)
target_compile_definitions(test_systems_c64 PRIVATE MORVANE_C64_KEYBOARD_BIN="${_c64_keyboard_bin}")
