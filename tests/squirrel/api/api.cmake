# C API tests of our Squirrel engine: the calls the script host makes, the io loader, the
# standard error handlers, and hostile bytecode files (built from the engine's opcode list).
add_executable(squirrel_api_tests ${CMAKE_CURRENT_LIST_DIR}/sqapi_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sqbytecode_test.cpp)
target_link_libraries(squirrel_api_tests PRIVATE squirrel squirrel_bytecodefile GTest::gtest_main)
target_include_directories(squirrel_api_tests PRIVATE ${PROJECT_SOURCE_DIR}/squirrel/src)
cartrex_warnings(squirrel_api_tests)
gtest_discover_tests(squirrel_api_tests TEST_PREFIX squirrel_api_ DISCOVERY_TIMEOUT 30)
