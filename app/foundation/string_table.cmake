# The program's string table: LoadResString and its texts.
target_sources(foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/string_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_table.h
  ${CMAKE_CURRENT_LIST_DIR}/string_table_data.h)

kx_add_test(string_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/string_table_test.cpp
  LIBS foundation)
