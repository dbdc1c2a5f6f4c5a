# Widget tests of Super Brovel's main window (offscreen Qt, SDL's dummy
# sound driver): test_brovel_shell_ui.
if(NOT MORVANE_GUI OR NOT TARGET brovel_ui)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)
file(GLOB _brovel_ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(test_brovel_shell_ui ${_brovel_ui_sources})
morvane_test_code(test_brovel_shell_ui <QApplication> <QTest> <QtWidgets>)
target_link_libraries(test_brovel_shell_ui PRIVATE brovel_ui test_support Qt6::Test GTest::gtest)
morvane_add_test_groups(test_brovel_shell_ui
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")

# The real-window test: Super Brovel's window and program on an X server,
# under xvfb-run when it is there (without a display the test skips):
# test_brovel_shell_ui_real_window.
file(GLOB _brovel_real_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/real_window/*.cpp)
add_executable(test_brovel_shell_ui_real_window ${_brovel_real_sources})
morvane_test_code(test_brovel_shell_ui_real_window <QApplication> <QTest> <QtWidgets>)
target_link_libraries(test_brovel_shell_ui_real_window PRIVATE brovel_ui test_support Qt6::Test GTest::gtest)
add_dependencies(test_brovel_shell_ui_real_window brovel)
target_compile_definitions(test_brovel_shell_ui_real_window PRIVATE BROVEL_PROGRAM="$<TARGET_FILE:brovel>")
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME BrovelRealWindow
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24 -nolisten tcp" $<TARGET_FILE:test_brovel_shell_ui_real_window>)
else()
  add_test(NAME BrovelRealWindow COMMAND test_brovel_shell_ui_real_window)
endif()
set_tests_properties(BrovelRealWindow PROPERTIES
  ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0" TIMEOUT 300)
