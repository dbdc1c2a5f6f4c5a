# The copier transfer's threads under ThreadSanitizer: the volume writer,
# the parallel-port thread and their hand-over with the dialog's side,
# built from the units they need with -fsanitize=thread (the libraries
# carry the other sanitizers, which cannot be mixed with it), with stand-ins
# for the few emulator globals they read. CTest runs it with the rest:
# test_transfer_tsan, tests named tsan.<suite>.<test>.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=thread)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=thread)
check_cxx_source_compiles("int main() { return 0; }" MORVANE_HAVE_TSAN)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT MORVANE_HAVE_TSAN)
  message(STATUS "No ThreadSanitizer with this compiler: test_transfer_tsan is not built")
  return()
endif()

add_executable(test_transfer_tsan
  ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
  ${PROJECT_SOURCE_DIR}/tests/shell/transfer_volumes_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/shell/copier_port_test.cpp
  ${PROJECT_SOURCE_DIR}/shell/transfer.cpp
  ${PROJECT_SOURCE_DIR}/shell/volumes.cpp
  ${PROJECT_SOURCE_DIR}/shell/copier_port.cpp
  ${PROJECT_SOURCE_DIR}/shell/copier_sim.cpp
  ${PROJECT_SOURCE_DIR}/platform/host.cpp
  ${PROJECT_SOURCE_DIR}/platform/host_file.cpp
  ${PROJECT_SOURCE_DIR}/platform/parport.cpp)
set(tsan_flags -fsanitize=thread -O1 -g -Wall -Wextra)
if(MORVANE_WERROR)
  list(APPEND tsan_flags -Werror)
endif()
# Replace the directory's options (the other sanitizers, fuzzing coverage).
set_property(TARGET test_transfer_tsan PROPERTY COMPILE_OPTIONS ${tsan_flags})
set_property(TARGET test_transfer_tsan PROPERTY LINK_OPTIONS -fsanitize=thread)
target_link_libraries(test_transfer_tsan PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(test_transfer_tsan DISCOVERY_MODE PRE_TEST TEST_PREFIX "tsan."
  PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
