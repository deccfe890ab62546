# DSP link, parameter packet, statistics ready mask and calibration store.
target_sources(core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/calibration_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_param_packet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_param_resend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stat_ready_mask.cpp)
target_link_libraries(core PUBLIC foundation kxboard Loop)

kx_add_test(core_dsp_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/test_program_dir.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dsp_param_packet_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/measure_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dsp_link_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dsp_param_resend_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/calibration_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dsp_board_test.cpp
  # The remote-set table of the parameter apply tests is shared with them.
  LIBS core kxce_test_support foundation_test_support
  DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config")
