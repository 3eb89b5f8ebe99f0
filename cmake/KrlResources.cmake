# krl_add_resources(<target> <script.krc>)
# Compiles a module's resource script (see platform/window/rc/krl_rc.py) into the target: the
# records register themselves with the window layer when the module loads.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KRL_RC ${CMAKE_CURRENT_LIST_DIR}/../platform/window/rc/krl_rc.py)

function(krl_add_resources target script)
  get_filename_component(script_path ${script} ABSOLUTE)
  get_filename_component(name ${script} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_resources.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND Python3::Interpreter ${KRL_RC} ${script_path} ${output}
    DEPENDS ${script_path} ${KRL_RC}
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  target_link_libraries(${target} PRIVATE window)
endfunction()
