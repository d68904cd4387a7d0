# vrz-courbe.exe: the tool's sources as on Linux, its system calls from
# tools/vrz-courbe/windows in place of the POSIX file_io.cpp. Included by
# cmake/windows.cmake.
file(GLOB courbe_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/vrz-courbe/*.cpp)
list(FILTER courbe_sources EXCLUDE REGEX "/(main|file_io)\\.cpp$")
file(GLOB courbe_windows_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/vrz-courbe/windows/*.cpp)
add_library(vrz_courbe_parts STATIC ${courbe_sources} ${courbe_windows_sources})
target_include_directories(vrz_courbe_parts PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vrz_courbe_parts PUBLIC vrz_data shell32)
add_executable(vrz-courbe ${CMAKE_SOURCE_DIR}/tools/vrz-courbe/main.cpp)
target_link_libraries(vrz-courbe PRIVATE vrz_courbe_parts)

if(VRZ_TESTS)
  # The tool's tests that need no POSIX system, under Wine.
  set(courbe_tests tools/vrz_courbe_system_test tools/png_writer_test tools/courbe_analysis_test)
  set(courbe_test_sources ${CMAKE_SOURCE_DIR}/tests/support/charge_balance.cpp)
  foreach(test ${courbe_tests})
    list(APPEND courbe_test_sources ${CMAKE_SOURCE_DIR}/tests/${test}.cpp)
  endforeach()
  add_executable(test_courbe ${courbe_test_sources})
  target_include_directories(test_courbe PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_courbe PRIVATE vrz_courbe_parts vrz_devices gtest gtest_main gmock)
  add_test(NAME windows/test_courbe COMMAND test_courbe)
  set_tests_properties(windows/test_courbe PROPERTIES TIMEOUT 300)
endif()

# The Windows tests read the curve command back with CommandLineToArgvW.
if(TARGET test_windows)
  target_link_libraries(test_windows PRIVATE shell32)
endif()
