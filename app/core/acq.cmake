# Acquisition core: event record number, harmonic limit tables, SOE record queue, voltage and current event detection,
# COMTRADE event writer, detection parameters, working block of the sample path,
# statistics ring and records, frequency-limit events, alarm-output listeners,
# voltage presence and the start-up window.
target_sources(core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/record_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harm_limits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soe_queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_detector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comtrade_event_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detection_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/working_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stat_ring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frequency_limits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alarm_output_listeners.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stat_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/voltage_presence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alarm_evaluator.cpp)
target_link_libraries(core PUBLIC recording foundation Orvex Calvex)

kx_add_test(core_acq_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/record_number_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/harm_limits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/soe_queue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/event_time_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/event_detector_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/comtrade_event_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/detection_params_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/working_block_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stat_ring_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/frequency_limits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/alarm_output_listeners_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stat_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/voltage_presence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/alarm_evaluator_test.cpp
  LIBS core kxce_test_support Orvex_test_support
  DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config"
              KX_ACQ_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/tests/data"
  PEER_CASES ComtradeEventWriterTest.EverySampleAtItsTimeInTheReferenceReader)
