# Event data files and the event list's texts of SOE records.
target_sources(recording PRIVATE ${CMAKE_CURRENT_LIST_DIR}/event_data_file.cpp ${CMAKE_CURRENT_LIST_DIR}/soe_text.cpp)

kx_add_test(recording_events_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/event_data_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/soe_read_test.cpp
  LIBS recording kxce_test_support recording_test_support)
