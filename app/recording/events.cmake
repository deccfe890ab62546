# Event data files and the event list's texts of SOE records; they use the core's CRC-8 and
# alarm-type names, so they sit above the core.
add_library(recording_events STATIC
  ${CMAKE_CURRENT_LIST_DIR}/event_data_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soe_text.cpp)
target_link_libraries(recording_events PUBLIC recording core)

kx_add_test(recording_events_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/event_data_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/soe_read_test.cpp
  LIBS recording_events kxce_test_support recording_test_support)
