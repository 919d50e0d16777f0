# AddressSanitizer + UndefinedBehaviorSanitizer for the whole build when CARTREX_SANITIZE is on.
if(CARTREX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # GCC's object-size analysis reports false overflows once ASan instruments Qt's containers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-stringop-overflow)
  endif()
endif()
