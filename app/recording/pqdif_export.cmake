# The PQDIF statistics writer over Dovrel.
target_sources(recording PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sts_to_pqdif.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sts_to_pqdif_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics_write.cpp)
target_link_libraries(recording PUBLIC Dovrel)

# Where tests find the independent PQDIF reader and its dictionary.
set(KX_PQDIF_READER_DEFINITIONS
  PQDIF_TEXT_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tests/data/pqdif_text.py"
  PQDIF_READER_DIR="${PROJECT_SOURCE_DIR}/pqdif/tests"
  PQDIF_DICTIONARY_DIR="${PROJECT_SOURCE_DIR}/pqdif/data"
  CACHE INTERNAL "")

kx_add_test(pqdif_export_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sts_to_pqdif_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/statistics_write_test.cpp
  LIBS recording kxce_test_support
  DEFINITIONS ${KX_PQDIF_READER_DEFINITIONS})

kx_add_benchmark(pqdif_export_benchmark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/pqdif_export_bench.cpp
  LIBS recording)
