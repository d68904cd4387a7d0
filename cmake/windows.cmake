# The Windows build (the `windows` preset, cross-built with MinGW-w64): the
# PC model and the program's layers from the same sources as on Linux, with
# the Windows devices and front ends in place of the POSIX, terminal and SDL
# ones. Included by CMakeLists.txt only when the target system is Windows.

# The wide-character calls of Windows throughout (the program's CP437 text
# becomes UTF-16 where it meets Windows), and localtime_r, which MinGW has.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 UNICODE _UNICODE
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# The sources of a folder of Windows parts.
function(vrz_windows_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(vrz_windows_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

file(GLOB pc_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/pc/*.cpp)
vrz_windows_library(vrz_pc ${pc_sources})
foreach(layer data serial entry)
  file(GLOB layer_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
  vrz_windows_library(vrz_${layer} ${layer_sources})
  target_link_libraries(vrz_${layer} PUBLIC vrz_pc)
endforeach()
file(GLOB sequence_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/sequence/*.cpp)
vrz_windows_library(vrz_sequence ${sequence_sources})
target_link_libraries(vrz_sequence PUBLIC vrz_data vrz_serial vrz_entry vrz_pc)

# The devices: the simulated meter and the recovery store as on Linux, the
# COM ports and the files through the Windows API (src/devices/windows).
set(device_sources
  ${CMAKE_SOURCE_DIR}/src/devices/meter_model.cpp
  ${CMAKE_SOURCE_DIR}/src/devices/simulated_meter.cpp
  ${CMAKE_SOURCE_DIR}/src/devices/recovery_store.cpp
  ${CMAKE_SOURCE_DIR}/src/devices/reconnecting_device.cpp
  ${CMAKE_SOURCE_DIR}/src/devices/serial_port_assembly.cpp)
vrz_windows_sources(windows_device_sources src/devices/windows)
vrz_windows_library(vrz_devices ${device_sources} ${windows_device_sources})
target_link_libraries(vrz_devices PUBLIC vrz_pc)

# The front ends: the Windows console and a Win32 window (GDI, waveOut).
vrz_windows_sources(front_end_sources src/front_ends/windows)
vrz_windows_sources(console_sources src/front_ends/windows_console)
vrz_windows_sources(window_sources src/front_ends/win32_window)
# The window's picture and the speaker's square waves are the Linux window's.
set(shared_window_sources
  ${CMAKE_SOURCE_DIR}/src/front_ends/window/window_picture.cpp
  ${CMAKE_SOURCE_DIR}/src/front_ends/window/tone_generator.cpp)
vrz_windows_library(vrz_front_ends ${front_end_sources} ${console_sources} ${window_sources}
  ${shared_window_sources})
target_link_libraries(vrz_front_ends PUBLIC vrz_pc gdi32 user32 winmm)

# The program: the same main, the Windows composition root.
set(main_sources
  ${CMAKE_SOURCE_DIR}/src/main/main.cpp
  ${CMAKE_SOURCE_DIR}/src/main/recovery_backup.cpp)
vrz_windows_sources(windows_main_sources src/main/windows)
add_executable(vrz ${main_sources} ${windows_main_sources})
target_link_libraries(vrz PRIVATE vrz_sequence vrz_devices vrz_front_ends)

if(VRZ_TESTS)
  enable_testing()
  # GoogleTest from the sources Debian ships, built for Windows.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  file(GLOB windows_support_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/support/headless_front_end.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/faulty_file_system.cpp)
  add_library(vrz_test_support STATIC ${windows_support_sources})
  target_include_directories(vrz_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vrz_test_support PUBLIC vrz_sequence vrz_devices vrz_front_ends)

  # The tests of the shared layers that need no POSIX system, and the tests
  # of the Windows back ends (tests/windows).
  set(windows_tests
    pc/console_test pc/end_notes_test pc/fonts_test pc/graph_changes_test
    pc/graph_surface_test pc/pc_keys_test pc/uart_test
    data/number_text_test
    serial/meter_dialogue_test serial/port_driver_test
    entry/field_editor_test entry/keyboard_layer_test
    sequence/program_start_test
    devices/simulated_meter_test)
  set(test_sources)
  foreach(test ${windows_tests})
    list(APPEND test_sources ${CMAKE_SOURCE_DIR}/tests/${test}.cpp)
  endforeach()
  add_executable(test_shared ${test_sources})
  file(GLOB_RECURSE windows_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
  add_executable(test_windows ${windows_test_sources})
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

include(${CMAKE_SOURCE_DIR}/cmake/windows-desktop.cmake)
