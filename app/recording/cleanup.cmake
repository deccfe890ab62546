# Free space and record clean-up: the free-space test, the clean-up worker and deletion of records
# by age and by kind.
target_sources(recording PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/record_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_cleanup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_deletion.cpp)

kx_add_test(record_cleanup_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/record_cleanup_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/record_deletion_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/comtrade_cleanup_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/card_listing_test.cpp
  LIBS recording kxce_test_support)

kx_add_benchmark(record_cleanup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/record_cleanup_bench.cpp
  LIBS recording kxce_test_support)
