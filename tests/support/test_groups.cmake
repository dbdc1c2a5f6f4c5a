# Test programs in CTest, a few tests a process.
#
#   morvane_add_test_groups(<target> [ENVIRONMENT <var=value;...>])
#
# Each CTest test runs one group of a program's tests in one process: a
# test suite, or, for a suite of more than MORVANE_TEST_GROUP_SIZE tests, a
# run of that many consecutive tests ("Suite(11-20)"). A process of the test
# configuration costs about a third of a second before the first test runs
# and after the last one (the leak check reads every page of the programs'
# large emulated memories), so one process per test doubled the suite's
# time; a group still shows its failing test by name in the output, and runs
# each test beside its neighbours as a program run by hand does.
#
# The tests are listed when CTest starts (the program is run with
# --gtest_list_tests, again only when it was built anew), as the
# framework's own discovery does. A group whose every test skipped counts
# as skipped (the test programs end with exit code 77 then); the tests that
# skipped inside a group that passed are counted by scripts/ctest-report.sh.
set(MORVANE_TEST_GROUP_SIZE 10 CACHE STRING "Tests run in one process of a test program")
set(_morvane_test_groups_script ${CMAKE_CURRENT_LIST_DIR}/test_groups_ctest.cmake)

function(morvane_add_test_groups target)
  cmake_parse_arguments(arg "" "" "ENVIRONMENT" ${ARGN})
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake)
  file(GENERATE OUTPUT ${ctest_file} CONTENT
"set(_group_target [==[${target}]==])
set(_group_exe [==[$<TARGET_FILE:${target}>]==])
set(_group_list [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.txt]==])
set(_group_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_group_env [==[${arg_ENVIRONMENT}]==])
set(_group_size [==[${MORVANE_TEST_GROUP_SIZE}]==])
set(_group_cmake [==[${CMAKE_COMMAND}]==])
include([==[${_morvane_test_groups_script}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
endfunction()
