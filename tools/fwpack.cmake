# cartrex-fwpack: builds the firmware package the update reads from an image file.
if(CARTREX_GUI)
  add_executable(cartrex-fwpack ${CMAKE_CURRENT_LIST_DIR}/fwpack.cpp)
  target_link_libraries(cartrex-fwpack PRIVATE cartrex_update Qt5::Core)
  cartrex_warnings(cartrex-fwpack)
endif()
