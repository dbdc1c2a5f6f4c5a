# Widget tests of the main window and dialogs (offscreen Qt, SDL's dummy
# sound driver): test_shell_ui. The real-window test runs Morvane's window on
# an X server (an Xvfb it starts itself when there is no display):
# test_shell_ui_real_window.
if(NOT MORVANE_GUI OR NOT TARGET shell_ui)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)

set(_ui_dir ${CMAKE_CURRENT_LIST_DIR})
set(_ui_env "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")

file(GLOB _ui_sources CONFIGURE_DEPENDS ${_ui_dir}/*.cpp)
if(_ui_sources)
  add_executable(test_shell_ui ${_ui_sources})
  morvane_test_code(test_shell_ui <QApplication> <QTest> <QtWidgets>)
  target_link_libraries(test_shell_ui PRIVATE shell_ui test_support Qt6::Test GTest::gtest)
  add_dependencies(test_shell_ui morvane_data_files)
  target_compile_definitions(test_shell_ui PRIVATE MORVANE_KEYBOARD_BIN="${MORVANE_KEYBOARD_BIN}")
  morvane_add_test_groups(test_shell_ui ENVIRONMENT "${_ui_env}")
endif()

file(GLOB _real_sources CONFIGURE_DEPENDS ${_ui_dir}/real_window/*.cpp)
if(_real_sources)
  add_executable(test_shell_ui_real_window ${_real_sources})
  morvane_test_code(test_shell_ui_real_window <QApplication> <QTest> <QtWidgets>)
  target_link_libraries(test_shell_ui_real_window PRIVATE shell_ui test_support Qt6::Test GTest::gtest)
  # The signal test runs the program itself.
  add_dependencies(test_shell_ui_real_window morvane)
  target_compile_definitions(test_shell_ui_real_window PRIVATE
    MORVANE_PROGRAM="$<TARGET_FILE:morvane>")
  add_test(NAME shell_ui.real_window COMMAND test_shell_ui_real_window)
  set_tests_properties(shell_ui.real_window PROPERTIES
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0" TIMEOUT 300)
endif()
