# Speed comparison of our Squirrel engine against Lua 5.4 on the same programs.
# "cmake --build <build> --target bench_squirrel" runs it; it is not part of ALL and not a test.
add_custom_target(bench_squirrel
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh $<TARGET_FILE:sqrun> ${CARTREX_LUA54}
  DEPENDS sqrun
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  USES_TERMINAL
  COMMENT "Timing Squirrel against Lua 5.4 (best of 3)")
