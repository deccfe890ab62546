# Splash window, status clock and state pictures, navigation tree, trend chart, LED value display.
target_sources(ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/splash_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trend_chart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/led_static.cpp
)
kx_add_test(ui_displays_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/display_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/splash_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/status_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/picture_tree_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/trend_chart_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/led_static_test.cpp
  LIBS ui kxce_test_support kxgui_test_support
  DEFINITIONS KX_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden"
              KX_BUILD_RES_DIR="${PROJECT_BINARY_DIR}/app/res"
  DEPENDS res)
