# test_brovel_shell: Super Brovel's window side without Qt (settings file,
# paced frame step), through brovel_shell.
if(TARGET test_brovel_shell AND TARGET brovel_shell)
  target_link_libraries(test_brovel_shell PRIVATE brovel_shell)
endif()
