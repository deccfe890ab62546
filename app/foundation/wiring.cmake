# Wiring modes: the process-wide mode keeper and the setting object that applies and saves it.
target_sources(foundation PRIVATE ${CMAKE_CURRENT_LIST_DIR}/wire_conn_mgr.cpp)

kx_add_test(wire_conn_mgr_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/wire_conn_mgr_test.cpp
  LIBS foundation records kxce_test_support
  DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config")
