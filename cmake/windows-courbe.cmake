# vrz-courbe.exe: the tool's sources as on Linux, its system calls from
# tools/vrz-courbe/windows in place of the POSIX file_io.cpp. Included by
# cmake/windows.cmake.
file(GLOB courbe_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/vrz-courbe/*.cpp)
list(FILTER courbe_sources EXCLUDE REGEX "/(main|file_io)\\.cpp$")
file(GLOB courbe_windows_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tools/vrz-courbe/windows/*.cpp)
add_library(vrz_courbe_parts STATIC ${courbe_sources} ${courbe_windows_sources})
target_include_directories(vrz_courbe_parts PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vrz_courbe_parts PUBLIC vrz_data vrz_devices shell32)
add_executable(vrz-courbe ${CMAKE_SOURCE_DIR}/tools/vrz-courbe/main.cpp)
target_link_libraries(vrz-courbe PRIVATE vrz_courbe_parts)

# The tool's tests that need no POSIX system (tests/tools, less those
# cmake/sources.cmake names) are in test_shared; the Windows tests read the
# curve command back with CommandLineToArgvW.
if(TARGET test_shared)
  target_link_libraries(test_shared PRIVATE vrz_courbe_parts)
  target_link_libraries(test_windows PRIVATE shell32)
endif()
