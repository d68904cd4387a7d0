# What the Linux and the Windows build take from src/ and tests/. Every
# .cpp file there is built by both builds, except the few named below as one
# platform's (an entry ending in "/" names a whole folder). A new file needs
# no edit anywhere; a new platform-only file is named here once.
# vrz_check_sources, run at the end of each configuration, fails it when a
# file is built by neither build, or by one only without being named here.

# Built by the Linux build only.
set(VRZ_POSIX_ONLY
  # POSIX back ends: termios, files, /proc, /sys, the state directory, the
  # shell's words.
  src/devices/drives.cpp
  src/devices/posix_failures.cpp
  src/devices/posix_file_system.cpp
  src/devices/posix_recovery_calls.cpp
  src/devices/removable_media.cpp
  src/devices/serial_adapters.cpp
  src/devices/serial_back_ends.cpp
  src/devices/serial_device.cpp
  src/devices/serial_system.cpp
  src/devices/shell_word.cpp
  # The front ends' POSIX parts (poll, the ending signals), the terminal and
  # the SDL window (its picture and square waves are shared).
  src/front_ends/posix/
  src/front_ends/terminal/
  src/front_ends/window/graphics_window.cpp
  src/front_ends/window/window_audio.cpp
  src/front_ends/window/window_front_end.cpp
  src/front_ends/window/window_host.cpp
  src/front_ends/window/window_keys.cpp
  src/front_ends/window/window_loop.cpp
  src/front_ends/window/window_mailbox.cpp
  src/front_ends/window/window_painter.cpp
  src/front_ends/window/x11_desktop.cpp
  # The composition root, its settings from the environment, the credit
  # file's reading and the last words of the Linux program.
  src/main/composition.cpp
  src/main/credit_file.cpp
  src/main/last_words.cpp
  src/main/settings_posix.cpp
  # Tests of those, and tests that drive programs, ptys, X servers or real
  # POSIX files and errno values.
  tests/data/check_io_exit_test.cpp
  tests/data/output_text_file_posix_test.cpp
  tests/data/export_files_posix_test.cpp
  tests/devices/drives_test.cpp
  tests/devices/posix_failures_test.cpp
  tests/devices/recovery_store_test.cpp
  tests/devices/removable_media_test.cpp
  tests/devices/serial_adapters_test.cpp
  tests/devices/serial_back_ends_test.cpp
  tests/devices/serial_device_test.cpp
  tests/devices/shell_word_test.cpp
  tests/front_ends/posix/
  tests/front_ends/terminal/
  tests/front_ends/window/window_front_end_test.cpp
  tests/front_ends/window/window_keys_test.cpp
  tests/front_ends/window/window_xvfb_test.cpp
  tests/harness/
  tests/main/
  tests/pc/render_snapshot_test.cpp
  tests/sequence/end_to_end_link_test.cpp
  tests/sequence/end_to_end_readings_test.cpp
  tests/sequence/end_to_end_titration_test.cpp
  tests/sequence/measurement_loop_device_test.cpp
  tests/sequence/random_keys_test.cpp
  tests/sequence/whole_run_test.cpp
  tests/tools/spreadsheet_import_test.cpp
  tests/tools/vrz_courbe_test.cpp
  tests/tools/vrz_meter_test.cpp
  # Test doubles of POSIX calls, the PNG snapshots (libpng) and the reader
  # of SDL's message box (Xlib).
  tests/support/fake_serial_system.cpp
  tests/support/faulty_recovery_calls.cpp
  tests/support/snapshot.cpp
  tests/support/test_serial_ports_posix.cpp
  tests/support/window_probe.cpp
  tests/support/x_message_box.cpp)

# Built by the Windows build only.
set(VRZ_WINDOWS_ONLY
  src/devices/windows/
  src/front_ends/windows/
  src/front_ends/windows_console/
  src/front_ends/win32_window/
  src/main/windows/
  tests/support/test_serial_ports_windows.cpp
  tests/windows/)

# The folders that hold tests of the program's parts, one test program each
# on Linux.
set(VRZ_TEST_FOLDERS pc data serial entry sequence devices front_ends main tools)

# Whether `file` (relative to the source folder) is named by `list`.
function(vrz_named_in list file out)
  set(found FALSE)
  foreach(entry ${${list}})
    if(entry MATCHES "/$")
      string(FIND "${file}" "${entry}" at)
      if(at EQUAL 0)
        set(found TRUE)
      endif()
    elseif(file STREQUAL entry)
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The other platform's list: what this build leaves out.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(VRZ_OTHER_ONLY VRZ_POSIX_ONLY)
else()
  set(VRZ_OTHER_ONLY VRZ_WINDOWS_ONLY)
endif()

# The .cpp files this build takes under `folder` (src/pc, tests/data, ...),
# sub-folders included, as absolute paths.
function(vrz_sources out folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(kept)
  foreach(source ${found})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    vrz_named_in(${VRZ_OTHER_ONLY} ${relative} other)
    if(NOT other)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# Fails the configuration when a .cpp file under src/ or tests/ (tests/ only
# when the tests are built) is built although the other platform's list names
# it, or not built although no list names it; and when a list names nothing.
function(vrz_check_sources)
  set(built)
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${absolute})
      list(APPEND built ${relative})
    endforeach()
  endforeach()
  set(roots src)
  if(VRZ_TESTS)
    list(APPEND roots tests)
  endif()
  set(problems)
  foreach(root ${roots})
    file(GLOB_RECURSE files RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${root}/*.cpp)
    foreach(file ${files})
      vrz_named_in(${VRZ_OTHER_ONLY} ${file} other)
      list(FIND built ${file} at)
      if(other AND NOT at EQUAL -1)
        list(APPEND problems "${file} is built here although ${VRZ_OTHER_ONLY} names it")
      elseif(NOT other AND at EQUAL -1)
        list(APPEND problems "${file} is built by no target here: build it, or name it in VRZ_POSIX_ONLY or VRZ_WINDOWS_ONLY")
      endif()
    endforeach()
  endforeach()
  foreach(list VRZ_POSIX_ONLY VRZ_WINDOWS_ONLY)
    foreach(entry ${${list}})
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${entry})
        list(APPEND problems "${list} names ${entry}, which does not exist")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The builds' sources (cmake/sources.cmake):\n  ${text}")
  endif()
endfunction()
