# The PQDIF statistics writer over Dovrel.
target_sources(recording PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sts_to_pqdif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sts_to_pqdif_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics_write.cpp)
target_link_libraries(recording PUBLIC Dovrel)

if(KX_TESTS)
  # The recorded files as independent readers see them, for these tests and those of the core
  # and the running program: the PQDIF reader's summary of a file (the reader and its
  # dictionary) and the data folder's scripts.
  add_library(recording_test_support INTERFACE)
  target_include_directories(recording_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR}/tests/support)
  kx_path_definitions(recording_test_support INTERFACE
    RECORDING_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/tests/data"
    PQDIF_TEXT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tests/data/pqdif_text.py"
    PQDIF_READER_DIR="${PROJECT_SOURCE_DIR}/pqdif/tests"
    PQDIF_DICTIONARY_DIR="${PROJECT_SOURCE_DIR}/pqdif/data")
endif()

kx_add_test(pqdif_export_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sts_to_pqdif_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/statistics_write_test.cpp
  LIBS recording kxce_test_support recording_test_support)

kx_add_benchmark(pqdif_export_benchmark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/pqdif_export_bench.cpp
  LIBS recording)
