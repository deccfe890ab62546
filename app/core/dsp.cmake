# DSP link, parameter packet, measurement record and calibration store.
target_sources(core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dsp_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dsp_param_packet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measure_record.cpp)
# Its headers are included as "core/...".
target_include_directories(core PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(core PUBLIC foundation Loop)

set(KX_CORE_DSP_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/tests/test_program_dir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/dsp_param_packet_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/measure_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/dsp_link_test.cpp)
# The calibration store is a board device.
if(TARGET kxboard)
  target_sources(core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/calibration_store.cpp)
  target_link_libraries(core PUBLIC kxboard)
  list(APPEND KX_CORE_DSP_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/tests/calibration_store_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/dsp_board_test.cpp)
endif()

kx_add_test(core_dsp_tests SOURCES ${KX_CORE_DSP_TESTS} LIBS core kxce_test_support)
if(TARGET core_dsp_tests)
  target_compile_definitions(core_dsp_tests PRIVATE KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config")
endif()
