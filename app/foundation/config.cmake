# Configuration: INI files, XML document, message hub, setting groups, configuration store and
# the program's constant tables.
# CIniFile is part of what the watchdog builds in too.
target_sources(foundation_base PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp)
target_sources(foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/config_ranges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setting_group_mgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param_mgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_hub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_doc_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/global_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pqdif_channel_defs.cpp
)

foreach(test ini_file setting_group_mgr param_mgr message_hub xml_text xml_doc xml_doc_edit)
  kx_add_test(${test}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/${test}_test.cpp
    LIBS foundation kxce_test_support foundation_test_support
    DEFINITIONS KX_CONFIG_DIR="${PROJECT_SOURCE_DIR}/app/config")
endforeach()
# The statistics PQDIF file's channel rows, against the standard's published identifiers.
kx_add_test(pqdif_channel_defs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/pqdif_channel_defs_test.cpp
  LIBS foundation
  DEFINITIONS PQDIF_DICTIONARY_DIR="${PROJECT_SOURCE_DIR}/pqdif/data")
