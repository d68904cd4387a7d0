# What makes the Windows programs at home on a desktop: the shell's folders
# for the devices (Documents, through shell32 and ole32), and the resources
# of the programs: the icon (vrz.ico, put together at build time from the
# PNG sizes of data/icons, which data/icons/render draws from the SVG), the
# version information and the manifest (the user's own rights, per-monitor
# DPI awareness, Windows 10 and 11). Included at the end of
# cmake/windows.cmake.
#
#   vrz_windows_resources(<target> "<description>")
#
# gives <target>.exe all three; the description is what Explorer shows as
# the file's description.

target_link_libraries(vrz_devices PUBLIC shell32 ole32)

enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VRZ_PUBLISHER "Mainteneurs de vrz")
set(VRZ_COPYRIGHT "© 2026 Mainteneurs de vrz")
# project(VERSION) as Windows wants it: four numbers.
set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND version_parts 0)
  else()
    list(APPEND version_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN version_parts "," VRZ_VERSION_COMMAS)
list(JOIN version_parts "." VRZ_VERSION_DOTTED)

file(GLOB icon_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/hicolor/*/apps/vrz.png)
set(VRZ_ICON ${CMAKE_BINARY_DIR}/resources/vrz.ico)
add_custom_command(OUTPUT ${VRZ_ICON}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/data/icons/make-ico ${VRZ_ICON} ${icon_pictures}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/make-ico ${icon_pictures}
  COMMENT "The icon of the Windows programs (vrz.ico)")
add_custom_target(vrz_icon DEPENDS ${VRZ_ICON})

# windres reads the resource scripts as UTF-8 (the copyright sign, accents).
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001")

function(vrz_windows_resources target description)
  set(VRZ_RESOURCE_NAME ${target})
  set(VRZ_RESOURCE_FILE ${target}.exe)
  set(VRZ_RESOURCE_DESCRIPTION ${description})
  set(dir ${CMAKE_BINARY_DIR}/resources/${target})
  set(VRZ_MANIFEST ${dir}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/program.manifest ${VRZ_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${VRZ_ICON};${VRZ_MANIFEST}")
  add_dependencies(${target} vrz_icon)
endfunction()

vrz_windows_resources(vrz "VRZ - titrage au pH-mètre PHM 210")
# The curve tool, when this build has it (cmake/windows-courbe.cmake).
if(TARGET vrz-courbe)
  vrz_windows_resources(vrz-courbe "VRZ - courbe et équivalence d'un titrage")
endif()
