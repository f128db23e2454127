# Installs the build into a scratch DESTDIR and checks that a desktop finds everything where the
# XDG conventions say: the executable on the path, the launcher entry, the AppStream metadata and
# an icon of every size under the hicolor theme.
foreach(var BUILD_DIR WORK_DIR ICON_SIZES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(dest ${WORK_DIR}/destdir)
file(REMOVE_RECURSE ${dest})
file(MAKE_DIRECTORY ${dest})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${dest} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(root ${dest}/usr)
set(failures "")
macro(expect_file path)
  if(NOT EXISTS ${root}/${path})
    string(APPEND failures "missing: usr/${path}\n")
  endif()
endmacro()

if(EXPECT_EXECUTABLE)
  expect_file(bin/velmor)
  if(EXISTS ${root}/bin/velmor AND NOT IS_DIRECTORY ${root}/bin/velmor)
    execute_process(COMMAND test -x ${root}/bin/velmor RESULT_VARIABLE not_executable)
    if(not_executable)
      string(APPEND failures "usr/bin/velmor is not executable\n")
    endif()
  endif()
endif()
expect_file(share/applications/velmor.desktop)
expect_file(share/metainfo/app.velmor.Velmor.metainfo.xml)
expect_file(share/icons/hicolor/scalable/apps/velmor.svg)

# Each PNG must really be the size its folder names: a theme picks icons by folder.
foreach(size ${ICON_SIZES})
  set(png ${root}/share/icons/hicolor/${size}x${size}/apps/velmor.png)
  if(NOT EXISTS ${png})
    string(APPEND failures "missing: ${size}x${size} icon\n")
    continue()
  endif()
  file(READ ${png} signature HEX LIMIT 8)
  file(READ ${png} dimensions HEX OFFSET 16 LIMIT 8)
  string(SUBSTRING "${dimensions}" 0 8 width_hex)
  string(SUBSTRING "${dimensions}" 8 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    string(APPEND failures "${size}x${size} icon is not a ${size}x${size} PNG (${width}x${height})\n")
  endif()
endforeach()

# The launcher entry must name what was installed.
if(EXISTS ${root}/share/applications/velmor.desktop)
  file(STRINGS ${root}/share/applications/velmor.desktop entry)
  foreach(line "Exec=velmor" "Icon=velmor" "Type=Application")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
      string(APPEND failures "velmor.desktop lacks ${line}\n")
    endif()
  endforeach()
  if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${root}/share/applications/velmor.desktop
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR out MATCHES "error")
      string(APPEND failures "desktop-file-validate: ${out}${err}\n")
    endif()
  endif()
endif()

if(APPSTREAMCLI AND EXISTS ${root}/share/metainfo/app.velmor.Velmor.metainfo.xml)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --explain
      ${root}/share/metainfo/app.velmor.Velmor.metainfo.xml
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "appstreamcli validate: ${out}${err}\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "installed layout is wrong:\n${failures}")
endif()
message(STATUS "installed layout under ${dest} is complete")
