# A core file (logic, no widgets) must not include a QtWidgets or QtPrintSupport header.
# Included by src/CMakeLists.txt, which checks every core file when configuring; run as a script
# (cmake -DFILE=... -DHEADERS=... -DSTAMP=... -P CoreIncludes.cmake) it checks one file again
# whenever that file changes, so an include added later fails the next build as clearly.
cmake_policy(VERSION 3.25)

# Writes to `out` the class headers (QWidget, QDialog, QApplication, QPrinter, ...) that Qt's
# QtWidgets and QtPrintSupport header folders hold.
function(quarvelta_widget_headers out)
  set(found "")
  foreach(module Widgets PrintSupport)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(d IN LISTS dirs)
      if(d MATCHES "/Qt${module}(\\.framework/Headers)?$" AND IS_DIRECTORY "${d}")
        file(GLOB headers RELATIVE "${d}" "${d}/Q*")
        list(FILTER headers INCLUDE REGEX "^Q[A-Z]")
        list(APPEND found ${headers})
      endif()
    endforeach()
  endforeach()
  if(NOT found)
    message(WARNING "The QtWidgets header folder was not found: core files are checked only for "
      "<QtWidgets/...> and <QtPrintSupport/...> includes")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Stops with a message naming the file and the header when `file` includes a widget header.
function(quarvelta_check_core_includes file widget_headers)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    string(REGEX REPLACE "^Qt(Widgets|PrintSupport)/" "" name "${header}")
    if(header MATCHES "^Qt(Widgets|PrintSupport)(/|$)" OR name IN_LIST widget_headers)
      message(FATAL_ERROR "${file} includes <${header}>, a QtWidgets/QtPrintSupport header, but "
        "it is a core file, and core files build without widgets. Move the widget code into a "
        "file whose name starts with \"frm\" or \"ui\" (those go to quarvelta_ui), or drop the "
        "include.")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${HEADERS}" widget_headers)
  quarvelta_check_core_includes("${FILE}" "${widget_headers}")
  file(TOUCH "${STAMP}")
endif()
