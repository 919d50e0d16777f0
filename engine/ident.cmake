# Cartridge identification: GB header decoding, the GBA header check and the GBA game
# database, whose table is generated at build time from data/gba_games.tsv.
add_executable(gbadbgen ${CMAKE_SOURCE_DIR}/tools/gbadbgen.cpp)
cartrex_warnings(gbadbgen)

set(CARTREX_GBA_GAMES_TSV ${CMAKE_SOURCE_DIR}/data/gba_games.tsv)
set(CARTREX_GBA_GAMES_CPP ${CMAKE_CURRENT_BINARY_DIR}/gbagametable.cpp)
add_custom_command(
  OUTPUT ${CARTREX_GBA_GAMES_CPP}
  COMMAND gbadbgen ${CARTREX_GBA_GAMES_TSV} ${CARTREX_GBA_GAMES_CPP}
  DEPENDS gbadbgen ${CARTREX_GBA_GAMES_TSV}
  COMMENT "Generating the GBA game table from data/gba_games.tsv"
  VERBATIM)

add_library(cartrex_ident STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/gbheader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gbacart.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/include/engine/carttypes.h
  ${CMAKE_CURRENT_SOURCE_DIR}/include/engine/gbacart.h
  ${CMAKE_CURRENT_SOURCE_DIR}/include/engine/gbagamedb.h
  ${CMAKE_CURRENT_SOURCE_DIR}/include/engine/gbheader.h
  ${CARTREX_GBA_GAMES_CPP})
target_include_directories(cartrex_ident PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(cartrex_ident PUBLIC cartrex_common Qt5::Core)
cartrex_warnings(cartrex_ident)
