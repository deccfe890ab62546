# Daily statistics files and the accumulation of a statistics interval.
target_sources(recording PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/packed_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/percentile_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics_accumulation.cpp)

kx_add_test(statistics_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/statistics_data_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/statistics_accumulation_test.cpp
  LIBS recording kxce_test_support
  DEFINITIONS STATISTICS_REFERENCE="${CMAKE_CURRENT_LIST_DIR}/tests/data/statistics_reference.txt")
