# Language conformance suite: one CTest test per script, each run under sqrun and checked
# against the "// expect" comments it carries (see run_conformance.sh).
file(GLOB _sq_conf_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.nut)
list(SORT _sq_conf_scripts)
foreach(_script ${_sq_conf_scripts})
  get_filename_component(_name ${_script} NAME_WE)
  add_test(NAME squirrel_conf_${_name}
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_conformance.sh
            $<TARGET_FILE:sqrun> ${_script}
            ${CMAKE_CURRENT_BINARY_DIR}/conformance_work/${_name})
  set_tests_properties(squirrel_conf_${_name} PROPERTIES TIMEOUT 30 LABELS "squirrel;conformance")
endforeach()
