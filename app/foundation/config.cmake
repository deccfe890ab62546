# Configuration: INI files, XML document, message hub, setting groups, configuration store and
# the program's constant tables.
target_sources(foundation PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setting_group_mgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/param_mgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_hub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/global_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pqdif_channel_defs.cpp
)
target_link_libraries(foundation PUBLIC kxce)
