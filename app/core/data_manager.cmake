# The data manager: threads, sample path, post-processing, detection and recording set-up.
target_sources(core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/calc_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_manager_samples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_manager_records.cpp)
target_link_libraries(core PUBLIC comm recording)

# The calculation window off the nominal frequency, against signals of known content.
kx_add_test(core_calc_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/calc_window_test.cpp
  LIBS core
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/tests
  DEFINITIONS KX_CALC_WINDOW_SIGNALS="${CMAKE_CURRENT_LIST_DIR}/tests/data/calc_window_signals.bin")

# The whole core headless on the simulated board, one scenario per case.
kx_add_test(core_integration_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/core_integration_test.cpp
  LIBS core recording kxce_test_support foundation_test_support recording_test_support
  DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config/"
  LABELS integration
  TSAN_SKIPS CoreRun.StatisticsFilesAcrossMidnight)

kx_add_benchmark(core_pipeline_benchmark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/core_pipeline_benchmark.cpp
  LIBS core
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/tests
  DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config/")

kx_add_benchmark(calc_window_benchmark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/benchmarks/calc_window_benchmark.cpp
  LIBS core)
