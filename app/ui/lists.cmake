# Skinned scroll bars, the drop-down box with its popup list, and the skinned list controls.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/offscreen_dc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin_scroll_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_scroll_bars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_box_scroll_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_down_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/combo_box_extend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin_header_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin_list_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin_list_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/faster_list_ctrl.cpp
)
kx_add_test(ui_lists_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/scroll_bar_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/combo_box_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/skin_list_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/faster_list_test.cpp
  LIBS ui kxce_test_support kxgui_test_support
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/tests
  DEFINITIONS KX_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")
