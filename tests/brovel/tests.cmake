# test_brovel: Super Brovel's core units, through brovel_core (the
# reference cores and disassemblers of the differential tests come with
# the test support libraries).
if(TARGET test_brovel AND TARGET brovel_core)
  target_link_libraries(test_brovel PRIVATE brovel_core)
endif()
