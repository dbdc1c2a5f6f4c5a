# Run by CTest for each test program of tests/support/test_groups.cmake
# (the variables _group_* are set by the program's generated file): lists
# the program's tests and adds one CTest test per group.

if(NOT EXISTS "${_group_exe}")
  # Not built: a test that fails and says so.
  add_test("${_group_target}_NOT_BUILT" "${_group_exe}")
  return()
endif()

if(NOT EXISTS "${_group_list}" OR "${_group_exe}" IS_NEWER_THAN "${_group_list}")
  execute_process(
    COMMAND "${_group_cmake}" -E env ${_group_env} ASAN_OPTIONS=detect_leaks=0 "${_group_exe}" --gtest_list_tests
    WORKING_DIRECTORY "${_group_dir}"
    OUTPUT_VARIABLE _listing ERROR_VARIABLE _listing_errors RESULT_VARIABLE _listing_code
    TIMEOUT 120)
  if(NOT _listing_code EQUAL 0)
    # A program that cannot list its tests fails one test, which shows why.
    file(REMOVE "${_group_list}")
    add_test("${_group_target}_NOT_LISTED" "${_group_exe}" --gtest_list_tests)
    set_tests_properties("${_group_target}_NOT_LISTED" PROPERTIES
      ENVIRONMENT "${_group_env}" WORKING_DIRECTORY "${_group_dir}")
    return()
  endif()
  file(WRITE "${_group_list}" "${_listing}")
endif()

# The listing: "Suite." lines, then the suite's tests indented by two
# spaces; either may carry a comment after "  #" (the parameter's value).
# Brackets and semicolons of those comments must not reach CMake's lists.
file(READ "${_group_list}" _listing)
string(REPLACE "[" "(" _listing "${_listing}")
string(REPLACE "]" ")" _listing "${_listing}")
string(REPLACE ";" "," _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")

set(_suites)
set(_suite "")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "  #.*$" "" _line "${_line}")
  if(_line MATCHES "^  ([^ ]+)$")
    set(_test "${CMAKE_MATCH_1}")
    if(NOT _suite STREQUAL "" AND NOT _test MATCHES "^DISABLED_")
      list(APPEND "_tests_${_suite}" "${_test}")
    endif()
  elseif(_line MATCHES "^([^ ]+)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    if(_suite MATCHES "^DISABLED_")
      set(_suite "")
    else()
      list(APPEND _suites "${_suite}")
    endif()
  endif()
endforeach()

foreach(_suite IN LISTS _suites)
  list(LENGTH "_tests_${_suite}" _count)
  if(_count EQUAL 0)
    continue()
  endif()
  if(_count LESS_EQUAL _group_size)
    set(_names "${_suite}")
    set(_filters "${_suite}.*")
  else()
    # Runs of equal length, at most _group_size tests each.
    math(EXPR _runs "(${_count} + ${_group_size} - 1) / ${_group_size}")
    set(_names)
    set(_filters)
    set(_first 0)
    foreach(_run RANGE 1 ${_runs})
      math(EXPR _last "${_count} * ${_run} / ${_runs} - 1")
      set(_filter "")
      foreach(_i RANGE ${_first} ${_last})
        list(GET "_tests_${_suite}" ${_i} _test)
        string(APPEND _filter ":${_suite}.${_test}")
      endforeach()
      string(SUBSTRING "${_filter}" 1 -1 _filter)
      math(EXPR _from "${_first} + 1")
      math(EXPR _to "${_last} + 1")
      list(APPEND _names "${_suite}(${_from}-${_to})")
      list(APPEND _filters "${_filter}")
      math(EXPR _first "${_last} + 1")
    endforeach()
  endif()
  foreach(_name _filter IN ZIP_LISTS _names _filters)
    add_test("${_name}" "${_group_exe}" "--gtest_filter=${_filter}")
    set_tests_properties("${_name}" PROPERTIES
      ENVIRONMENT "${_group_env}" WORKING_DIRECTORY "${_group_dir}" SKIP_RETURN_CODE 77)
  endforeach()
endforeach()
