# The protocol channel: the plug-in interface and library loader, the data image, the channel
# with its real-time and statistics fillers, and the remote-request callback.
target_sources(comm PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/communication_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/communication_data.h
  ${CMAKE_CURRENT_LIST_DIR}/communication_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_fill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_fill.h
  ${CMAKE_CURRENT_LIST_DIR}/image_math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_math.h
  ${CMAKE_CURRENT_LIST_DIR}/latest_copy.h
  ${CMAKE_CURRENT_LIST_DIR}/modbus_channel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modbus_channel.h
  ${CMAKE_CURRENT_LIST_DIR}/modbus_data_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modbus_data_map.h
  ${CMAKE_CURRENT_LIST_DIR}/protocol_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_library.h
  ${CMAKE_CURRENT_LIST_DIR}/protocol_plugin.h
  ${CMAKE_CURRENT_LIST_DIR}/realtime_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_ring.h
  ${CMAKE_CURRENT_LIST_DIR}/remote_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remote_request.h
  ${CMAKE_CURRENT_LIST_DIR}/statistics_image.cpp)
target_link_libraries(comm PUBLIC ${CMAKE_DL_LIBS})
# Pellan's contract header, for the Modbus channel.
target_include_directories(comm PUBLIC ${PROJECT_SOURCE_DIR}/modbus/include)

# The plug-in interface alone, for plug-in libraries.
add_library(comm_protocol_api INTERFACE)
kx_module_headers(comm_protocol_api INTERFACE comm)
target_link_libraries(comm_protocol_api INTERFACE kxce)

# Plug-in libraries of the loader tests: one complete, one without FreeProtocol.
if(KX_TESTS)
  add_library(fake_protocol MODULE tests/fake_plugin_library.cpp)
  add_library(fake_protocol_nofree MODULE tests/fake_plugin_library.cpp)
  target_compile_definitions(fake_protocol_nofree PRIVATE FAKE_PLUGIN_NO_FREE)
  foreach(plugin fake_protocol fake_protocol_nofree)
    set_target_properties(${plugin} PROPERTIES PREFIX "")
    target_link_libraries(${plugin} PRIVATE comm_protocol_api)
  endforeach()
endif()

if(KX_TESTS)
  # The channel tests' support, for the tests of the channel's users too: a channel that keeps
  # what the distributor hands it, libmodbus as a master, and (linked as an object) the program
  # folder with the real-time change test switched on.
  add_library(comm_test_support INTERFACE)
  target_include_directories(comm_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR}/tests/support)
  add_library(comm_channel_program_dir OBJECT ${CMAKE_CURRENT_LIST_DIR}/tests/support/channel_program_dir.cpp)
  target_link_libraries(comm_channel_program_dir PRIVATE foundation_test_support kxce)
  kx_path_definitions(comm_channel_program_dir PRIVATE KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config")
endif()

kx_add_test(comm_channel_tests
  SOURCES
    tests/communication_data_test.cpp
    tests/communication_manager_test.cpp
    tests/latest_copy_test.cpp
    tests/realtime_image_test.cpp
    tests/statistics_image_test.cpp
    tests/remote_request_test.cpp
  LIBS comm kxce_test_support comm_channel_program_dir
  DEFINITIONS
    FAKE_PLUGIN_PATH="$<TARGET_FILE:fake_protocol>"
    FAKE_PLUGIN_NOFREE_PATH="$<TARGET_FILE:fake_protocol_nofree>"
  DEPENDS fake_protocol fake_protocol_nofree)

kx_add_benchmark(comm_channel_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/channel_bench.cpp LIBS comm
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/tests
  DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config")

# The Modbus channel against libmodbus as the master over socat's linked pty pair.
if(KX_TESTS)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBMODBUS REQUIRED IMPORTED_TARGET libmodbus)
endif()
kx_add_test(comm_modbus_tests
  SOURCES tests/modbus_channel_test.cpp
  LIBS comm kxce_test_support comm_test_support comm_channel_program_dir kx_test_device_dir PkgConfig::LIBMODBUS
  DEFINITIONS PELLAN_PATH="$<TARGET_FILE:Pellan>"
  DEPENDS Pellan
  LABELS peer)
