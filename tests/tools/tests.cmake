# test_tools: the console tools' units, through their libraries.
if(TARGET test_tools)
  foreach(lib quarne_core plivet_core)
    if(TARGET ${lib})
      target_link_libraries(test_tools PRIVATE ${lib})
    endif()
  endforeach()
endif()
