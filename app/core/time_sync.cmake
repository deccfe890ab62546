# Time synchronisation by SNTP and GPS: needs the configuration store, the system helpers of
# the foundation and the serial library.
target_sources(core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/time_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_sync.h)
target_link_libraries(core PUBLIC foundation tvoSerial)

if(KX_TESTS)
  kx_add_test(time_sync_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/time_sync_test.cpp
    LIBS core core_test_peers kxce_test_support)
  target_compile_definitions(time_sync_test PRIVATE KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config")
endif()
