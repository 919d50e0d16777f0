# The cartridge worker with its script host and natives, and the reader session through
# which the cartridge tab does its own short device work.
add_library(cartrex_worker STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/famicomthread.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/famicomthread.h
  ${CMAKE_CURRENT_SOURCE_DIR}/scripthost.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/natives.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/readersession.cpp
)
target_include_directories(cartrex_worker PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(cartrex_worker PUBLIC cartrex_common cartrex_ident cartrex_link squirrel Qt5::Core)
cartrex_warnings(cartrex_worker)
