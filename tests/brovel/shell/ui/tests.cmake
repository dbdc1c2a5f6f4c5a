# Widget tests of Super Brovel's main window (offscreen Qt, SDL's dummy
# sound driver): test_brovel_shell_ui.
if(NOT MORVANE_GUI OR NOT TARGET brovel_ui)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)
file(GLOB _brovel_ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(test_brovel_shell_ui ${_brovel_ui_sources})
target_link_libraries(test_brovel_shell_ui PRIVATE brovel_ui test_support Qt6::Test GTest::gtest)
gtest_discover_tests(test_brovel_shell_ui DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0")
