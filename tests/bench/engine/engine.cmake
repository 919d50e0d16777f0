# Whole-path dump benchmarks of the cartridge worker against the in-process simulator.
if(CARTREX_GUI)
  add_executable(engine_bench ${CMAKE_CURRENT_LIST_DIR}/enginebench.cpp)
  target_include_directories(engine_bench PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(engine_bench PRIVATE cartrex_worker cartrex_common cartrex_sim benchmark::benchmark Qt5::Core)
  target_compile_definitions(engine_bench PRIVATE CARTREX_MAPPER_DIR="${CARTREX_RUNTIME_DIR}/mapper")
  add_dependencies(engine_bench cartrex_mapper_scripts)
  cartrex_warnings(engine_bench)
endif()
