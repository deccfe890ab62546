# Time synchronisation (SNTP and GPS), the FTP client and the daily statistics aggregator.
target_sources(core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/inet_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inet_address.h
  ${CMAKE_CURRENT_LIST_DIR}/ftp_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ftp_client.h
  ${CMAKE_CURRENT_LIST_DIR}/ntp_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ntp_time.h
  ${CMAKE_CURRENT_LIST_DIR}/udp_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udp_socket.h
  ${CMAKE_CURRENT_LIST_DIR}/sntp_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sntp_client.h
  ${CMAKE_CURRENT_LIST_DIR}/time_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_sync.h
  ${CMAKE_CURRENT_LIST_DIR}/stat_aggregator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stat_aggregator.h)
# The daily statistics go to the protocol side through the distributor.
target_link_libraries(core PUBLIC comm)
# Time synchronisation reads the configuration store and the GPS receiver's serial port.
target_link_libraries(core PUBLIC foundation tvoSerial)

if(KX_TESTS)
  # The time sources of the time synchronisation tests, for the settings pages' tests too:
  # chronyd serving SNTP and a GPS receiver behind a serial line, with its sentences.
  add_library(core_test_peers STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tests/peers/chrony_server.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/peers/gps_receiver.cpp)
  target_include_directories(core_test_peers PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests/peers)
  target_link_libraries(core_test_peers PUBLIC kxce_test_support PRIVATE tvoSerial_test_support)

  kx_add_test(ftp_client_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ftp_client_test.cpp
    LIBS core kxce_test_support
    DEFINITIONS KX_FTP_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/tests/ftp_server.py"
    LABELS peer)

  kx_add_test(stat_aggregator_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/stat_aggregator_test.cpp
    # The finished days are observed through a recording channel of the distributor.
    LIBS core comm_test_support)

  kx_add_test(ntp_time_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ntp_time_test.cpp
    LIBS core)

  kx_add_test(sntp_client_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sntp_client_test.cpp
    LIBS core core_test_peers kxce_test_support
    PEER_CASES SntpClientTest.ReadsTheOffsetFromChrony)

  kx_add_test(time_sync_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/time_sync_test.cpp
    LIBS core core_test_peers kxce_test_support
    DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config"
    LABELS peer)
endif()
add_subdirectory(tests/fuzz)
