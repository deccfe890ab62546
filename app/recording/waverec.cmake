# Waveform recorder and its COMTRADE wave writer; storage-card folder creation.
target_sources(recording PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/storage_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_calib_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_block_ring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_trigger_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comtrade_wave_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_recorder.cpp)
target_link_libraries(recording PUBLIC Orvex)
# AdSampleBlock is read from the sampler's header only; the core itself links recording.
target_include_directories(recording PRIVATE $<TARGET_PROPERTY:kxboard,INTERFACE_INCLUDE_DIRECTORIES>)

kx_add_test(waverec_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_convert_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/comtrade_wave_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_recorder_test.cpp
  LIBS recording kxce_test_support
  INCLUDES $<TARGET_PROPERTY:kxboard,INTERFACE_INCLUDE_DIRECTORIES>)

kx_add_benchmark(waverec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/wave_recorder_bench.cpp LIBS recording
  INCLUDES $<TARGET_PROPERTY:kxboard,INTERFACE_INCLUDE_DIRECTORIES>)
