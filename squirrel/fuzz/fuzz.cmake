# Fuzzing of the compiler, the bytecode loader and the VM: the saved corpus (source texts and
# bytecode files) runs as a CTest regression test in every build; the libFuzzer targets
# themselves only with CARTREX_FUZZ and clang.
add_library(squirrel_bytecodefile STATIC ${CMAKE_CURRENT_LIST_DIR}/bytecodefile.cpp)
target_include_directories(squirrel_bytecodefile PUBLIC ${CMAKE_CURRENT_LIST_DIR})
cartrex_warnings(squirrel_bytecodefile)

add_library(squirrel_fuzzharness STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzzharness.cpp)
target_link_libraries(squirrel_fuzzharness PUBLIC squirrel)
cartrex_warnings(squirrel_fuzzharness)

add_executable(squirrel_fuzz_corpus_driver ${CMAKE_CURRENT_LIST_DIR}/corpusdriver.cpp)
target_link_libraries(squirrel_fuzz_corpus_driver PRIVATE squirrel_fuzzharness)
cartrex_warnings(squirrel_fuzz_corpus_driver)
add_test(NAME squirrel_fuzz_corpus
         COMMAND squirrel_fuzz_corpus_driver ${CMAKE_CURRENT_LIST_DIR}/corpus)
set_tests_properties(squirrel_fuzz_corpus PROPERTIES TIMEOUT 60 LABELS "squirrel")

if(CARTREX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # coverage feedback needs the engine itself instrumented
  target_compile_options(squirrel PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(squirrel_fuzzharness PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(squirrel_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzztarget.cpp)
  add_executable(squirrel_fuzz_bytecode ${CMAKE_CURRENT_LIST_DIR}/fuzzbytecode.cpp)
  foreach(target squirrel_fuzz squirrel_fuzz_bytecode)
    target_link_libraries(${target} PRIVATE squirrel_fuzzharness)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    cartrex_warnings(${target})
  endforeach()
  target_link_libraries(squirrel_fuzz_bytecode PRIVATE squirrel_bytecodefile)
endif()
