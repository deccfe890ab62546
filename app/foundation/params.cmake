# Parameter apply: the remote parameter map, the settings password and MD5, the input
# validators and page tables, and the network adapter settings.
set(KX_FACTORY_SETTINGS_PASSWORD "123456" CACHE STRING
    "Factory default settings password (six digits); only its MD5 digest is ever stored")
if(NOT KX_FACTORY_SETTINGS_PASSWORD MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "KX_FACTORY_SETTINGS_PASSWORD must be six decimal digits")
endif()

target_sources(foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/input_validators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/md5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_adapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param_apply_ports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param_setter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/password_authen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_map.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/password_authen.cpp PROPERTIES
  COMPILE_DEFINITIONS "KX_FACTORY_SETTINGS_PASSWORD=\"${KX_FACTORY_SETTINGS_PASSWORD}\"")

kx_add_test(params_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/md5_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/input_validators_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/network_adapter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/network_links_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/param_setter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/password_authen_test.cpp
  LIBS foundation kxce_test_support foundation_test_support
  DEFINITIONS
    KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config"
    KX_FACTORY_SETTINGS_PASSWORD="${KX_FACTORY_SETTINGS_PASSWORD}"
  PEER_CASES Md5Test.*Md5sum)
