# The board side: AD sampler, second reader, power-fail monitor, identity, lamps, relays and
# inputs, the alarm-output state.
target_sources(core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ad_sampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ad_sampler.h
  ${CMAKE_CURRENT_LIST_DIR}/alarm_output_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alarm_output_state.h
  ${CMAKE_CURRENT_LIST_DIR}/sys_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sys_info.h
  ${CMAKE_CURRENT_LIST_DIR}/indicator_lamps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indicator_lamps.h
  ${CMAKE_CURRENT_LIST_DIR}/relay_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relay_control.h
  ${CMAKE_CURRENT_LIST_DIR}/sample_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_reader.h
  ${CMAKE_CURRENT_LIST_DIR}/power_fail_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/power_fail_monitor.h)
target_link_libraries(core PUBLIC foundation kxboard)

kx_add_test(core_board_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sys_info_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ad_sampler_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/relay_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/sample_reader_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/alarm_output_state_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/test_callback.h
  LIBS core kxboard_test_support
  DEFINITIONS KX_SHIPPED_CONFIG="${PROJECT_SOURCE_DIR}/app/config")
