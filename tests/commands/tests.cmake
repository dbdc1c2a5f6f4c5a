# test_commands: the README's commands and the programs, run from other
# folders: scripts/run.sh on this build (MORVANE_BUILD_DIR), the runner,
# Morvane where nobody can answer a box, both window programs without a
# display, and the test report of
# scripts/ctest-report.sh on test programs of this build.
if(TARGET test_commands)
  add_dependencies(test_commands runner test_nes_machine test_debugger test_cpu)
  target_compile_definitions(test_commands PRIVATE
    MORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MORVANE_RUNNER="$<TARGET_FILE:runner>")
  if(TARGET morvane)
    add_dependencies(test_commands morvane)
    target_compile_definitions(test_commands PRIVATE MORVANE_PROGRAM="$<TARGET_FILE:morvane>")
  endif()
  # The console tools, which the README's commands name too.
  add_dependencies(test_commands quarne plivet)
  if(TARGET brovel)
    add_dependencies(test_commands brovel)
    target_compile_definitions(test_commands PRIVATE BROVEL_PROGRAM="$<TARGET_FILE:brovel>")
  endif()
endif()
