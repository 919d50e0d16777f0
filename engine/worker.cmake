# The cartridge worker with its script host and natives, and the reader session through
# which the cartridge tab does its own short device work. The script host and the natives
# are the worker's own (headers beside their sources): nothing above reaches the script
# engine or the device link through this library.
add_library(cartrex_worker STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/famicomthread.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/scripthost.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/scripthost.h
  ${CMAKE_CURRENT_SOURCE_DIR}/natives.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/natives.h
  ${CMAKE_CURRENT_SOURCE_DIR}/readersession.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/include/engine/famicomthread.h
  ${CMAKE_CURRENT_SOURCE_DIR}/include/engine/readersession.h
)
target_include_directories(cartrex_worker PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(cartrex_worker
  PUBLIC cartrex_ident Qt5::Core
  PRIVATE cartrex_common cartrex_link squirrel)
cartrex_warnings(cartrex_worker)
