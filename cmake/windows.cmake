# The Windows build (the `windows` preset, cross-built with MinGW-w64): the
# PC model and the program's layers from the same sources as on Linux, with
# the Windows devices and front ends in place of the POSIX, terminal and SDL
# ones. Included by CMakeLists.txt only when the target system is Windows.

# The wide-character calls of Windows throughout (the program's CP437 text
# becomes UTF-16 where it meets Windows), and localtime_r, which MinGW has.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 UNICODE _UNICODE
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

function(vrz_windows_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# Each folder's sources as the Linux build takes them, less the POSIX ones
# and with the Windows ones (cmake/sources.cmake).
vrz_sources(pc_sources src/pc)
vrz_windows_library(vrz_pc ${pc_sources})
foreach(layer data serial entry)
  vrz_sources(layer_sources src/${layer})
  vrz_windows_library(vrz_${layer} ${layer_sources})
  target_link_libraries(vrz_${layer} PUBLIC vrz_pc)
endforeach()
vrz_sources(sequence_sources src/sequence)
vrz_windows_library(vrz_sequence ${sequence_sources})
target_link_libraries(vrz_sequence PUBLIC vrz_data vrz_serial vrz_entry vrz_pc)

# The devices: the simulated meter and the recovery store as on Linux, the
# COM ports and the files through the Windows API (src/devices/windows).
vrz_sources(device_sources src/devices)
vrz_windows_library(vrz_devices ${device_sources})
target_link_libraries(vrz_devices PUBLIC vrz_pc)

# The front ends: the Windows console and a Win32 window (GDI, waveOut),
# with the SDL window's picture and square waves.
vrz_sources(front_end_sources src/front_ends)
vrz_windows_library(vrz_front_ends ${front_end_sources})
target_link_libraries(vrz_front_ends PUBLIC vrz_pc gdi32 user32 winmm)

# The program: the same main, the Windows composition root.
vrz_sources(main_sources src/main)
add_executable(vrz ${main_sources})
target_link_libraries(vrz PRIVATE vrz_sequence vrz_devices vrz_front_ends)

if(VRZ_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian ships, built for Windows.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  vrz_sources(support_sources tests/support)
  add_library(vrz_test_support STATIC ${support_sources})
  target_include_directories(vrz_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vrz_test_support PUBLIC vrz_sequence vrz_devices vrz_front_ends)

  # The tests of the shared parts, taken as the Linux build takes them (one
  # program here, since Wine starts in seconds), and the tests of the
  # Windows back ends (tests/windows).
  set(shared_test_sources)
  foreach(dir ${VRZ_TEST_FOLDERS})
    vrz_sources(test_sources tests/${dir})
    list(APPEND shared_test_sources ${test_sources})
  endforeach()
  add_executable(test_shared ${shared_test_sources})
  vrz_sources(windows_test_sources tests/windows)
  list(FILTER windows_test_sources EXCLUDE REGEX "/tests/windows/harness/")
  # Small Windows programs the script tests run beside vrz.exe.
  vrz_sources(windows_harness_sources tests/windows/harness)
  foreach(source ${windows_harness_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_link_options(${name} PRIVATE -municode)
    target_link_libraries(${name} PRIVATE user32)
  endforeach()
  # The composition root's readings of the credit file and of the
  # environment, tested on their own.
  add_executable(test_windows ${windows_test_sources}
    ${CMAKE_SOURCE_DIR}/src/main/windows/credit_file_windows.cpp
    ${CMAKE_SOURCE_DIR}/src/main/settings.cpp
    ${CMAKE_SOURCE_DIR}/src/main/windows/settings_windows.cpp)
  foreach(program test_shared test_windows)
    target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${program} PRIVATE vrz_test_support gtest gtest_main gmock)
    target_compile_definitions(${program} PRIVATE
      VRZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VRZ_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # One test per program under Wine: Wine starts in seconds, not
    # milliseconds, so the cases are not run one process each.
    add_test(NAME windows/${program} COMMAND ${program})
    set_tests_properties(windows/${program} PROPERTIES TIMEOUT 300)
  endforeach()
endif()

# Further Windows parts, each in a file of its own (a missing one is skipped).
include(${CMAKE_SOURCE_DIR}/cmake/windows-courbe.cmake OPTIONAL)
# The icon, version information and manifest of the programs, and the
# shell's folders (after the parts above, so that vrz-courbe.exe has them).
include(${CMAKE_SOURCE_DIR}/cmake/windows-desktop.cmake)

vrz_check_sources()
