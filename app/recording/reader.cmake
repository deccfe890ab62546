# COMTRADE set reader and the recorded waveform loader of the transient alarm screen.
target_sources(recording PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/comtrade_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comtrade_file_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_record_reader.cpp)

kx_add_test(reader_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/comtrade_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/comtrade_file_write_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/wave_record_reader_test.cpp
  LIBS recording kxce_test_support Orvex_test_support
  INCLUDES $<TARGET_PROPERTY:kxboard,INTERFACE_INCLUDE_DIRECTORIES>
  DEFINITIONS
    COMTRADE_SET_MAKER="${CMAKE_CURRENT_LIST_DIR}/tests/data/make_comtrade_sets.py"
  PEER_CASES ComtradeFileTest.AgreesWithTheReferenceReader*)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests/fuzz ${CMAKE_CURRENT_BINARY_DIR}/tests/fuzz)
