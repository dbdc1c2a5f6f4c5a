# Tests that run billions of emulated cycles: built optimised and without
# the sanitizers of the test configuration, so that the suite stays short.
# Each compiles the units it needs itself (the libraries are sanitized).
add_executable(test_optimised
  ${CMAKE_CURRENT_LIST_DIR}/z80_zexdoc_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/testroms.cpp
  ${PROJECT_SOURCE_DIR}/cpu/cpu_z80.cpp
  ${PROJECT_SOURCE_DIR}/frame/trace.cpp)
set(optimised_flags -O2 -Wall -Wextra)
if(MORVANE_WERROR)
  list(APPEND optimised_flags -Werror)
endif()
# Replace the directory's options (sanitizers, fuzzing coverage) with these.
set_property(TARGET test_optimised PROPERTY COMPILE_OPTIONS ${optimised_flags})
set_property(TARGET test_optimised PROPERTY LINK_OPTIONS "")
target_compile_definitions(test_optimised PRIVATE MORVANE_TESTROMS="${MORVANE_TESTROMS}")
target_link_libraries(test_optimised PRIVATE GTest::gtest GTest::gtest_main)
# zexdoc's groups are long: started first (the fuzz targets' cost too).
gtest_discover_tests(test_optimised DISCOVERY_MODE PRE_TEST PROPERTIES COST 100)
