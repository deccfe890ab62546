# Skinned buttons, message box, on-screen keyboard, bitmap cache and bitmap items.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/packed_dib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gradient_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msg_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soft_keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_push_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/three_state_button.cpp
)
kx_add_test(ui_buttons_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/gradient_button_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/msg_box_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/soft_keyboard_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/bitmap_items_test.cpp
  LIBS ui kxce_test_support kxgui_test_support
  DEFINITIONS KX_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden"
              KX_BUILD_PROGRAM_DIR="${PROJECT_BINARY_DIR}/app/"
  DEPENDS res)
