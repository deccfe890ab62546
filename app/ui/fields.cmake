# Window-less elements and focus grid, sheet edit, harmonic table control, value edit field.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ui_element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_navigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sheet_edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/harm_cur_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pq_edit.cpp)
kx_add_test(ui_fields_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_element_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/sheet_edit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/harm_cur_ctrl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/pq_edit_test.cpp
  LIBS ui kxgui_test_support
  DEFINITIONS KX_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")
