# krl_add_resources(<target> <script.krc>...)
# Compiles a module's resource scripts (see platform/window/rc/krl_rc.py) into the target, as one
# module's resources: the records register themselves with the window layer when the module
# loads. A module may keep its resources in several scripts, one per dialog family; an id defined
# in two of them is refused.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KRL_RC ${CMAKE_CURRENT_LIST_DIR}/../platform/window/rc/krl_rc.py)

function(krl_add_resources target script)
  set(script_paths)
  foreach(each ${script} ${ARGN})
    get_filename_component(each_path ${each} ABSOLUTE)
    list(APPEND script_paths ${each_path})
  endforeach()
  get_filename_component(name ${script} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_resources.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND Python3::Interpreter ${KRL_RC} ${script_paths} ${output}
    DEPENDS ${script_paths} ${KRL_RC}
    COMMENT "Compiling resources ${script} ${ARGN}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_link_libraries(${target} PRIVATE window)
endfunction()
