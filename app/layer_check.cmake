# Fails when a source file under app/ includes a header of a folder that its line in the table below does
# not name (the include resolved to the file it names, however its path is spelled), when the table itself names a folder that stands below it (so the arrows stay a layering), or
# when a folder that must build without a display includes a GTK, GDK, Cairo, GtkSourceView, WebKit,
# libsoup or Pango header that its line does not allow. Every folder with C++ sources must have a line.
# Usage: cmake -DAPP_DIR=<app folder> -P layer_check.cmake
cmake_minimum_required(VERSION 3.25)

# folder:the folders it may include (besides itself). A folder names only folders of lines above it.
set(_schichten
  "gemeinsam:"
  "plattform:gemeinsam"
  "kern:gemeinsam plattform"
  "tempo:gemeinsam plattform kern"
  "profi:gemeinsam plattform kern"
  "dienste:gemeinsam plattform kern profi"
  "labor:gemeinsam plattform"
  "profi/views:gemeinsam plattform kern profi"
  "tempo/fenster:gemeinsam plattform kern tempo"
  "shell:gemeinsam plattform kern tempo profi dienste labor profi/views tempo/fenster"
  # The window tests start the whole application, so they see the shell.
  "profi/views/gui:gemeinsam plattform kern profi profi/views shell"
  "tempo/fenster/gui:gemeinsam plattform kern tempo tempo/fenster shell"
  "shell/gui:gemeinsam plattform kern tempo profi dienste labor profi/views tempo/fenster shell"
  "phasenhof:gemeinsam plattform shell")

# folder:the display libraries it may still use. These folders build and test without a display; Pango
# lays out text without one, so a folder may name it (the setup texts break lines at German word bounds).
set(_ohne_anzeige
  "gemeinsam:"
  "plattform:"
  "kern:"
  "tempo:"
  "profi:"
  "dienste:pango"
  "labor:")
set(_anzeige_bibliotheken gtk gtkmm gdk gdkmm cairo cairomm gtksourceview webkit libsoup pango pangomm pangocairo)

# Splits a table line "folder:a b c" into the folder and the list after the colon.
macro(_zeile z ordner liste)
  string(REGEX REPLACE ":.*" "" ${ordner} "${z}")
  string(REGEX REPLACE "^[^:]*:" "" ${liste} "${z}")
  separate_arguments(${liste} UNIX_COMMAND "${${liste}}")
endmacro()

set(_ordner)
foreach(z ${_schichten})
  _zeile("${z}" _o _d)
  foreach(n ${_d})
    if(NOT n IN_LIST _ordner)
      message(FATAL_ERROR "layer_check.cmake: ${_o} may include ${n}, which has no line above it")
    endif()
  endforeach()
  list(APPEND _ordner ${_o})
  set(_darf_${_o} ${_o} ${_d})
endforeach()
set(_anzeigefrei)
foreach(z ${_ohne_anzeige})
  _zeile("${z}" _o _d)
  list(APPEND _anzeigefrei ${_o})
  set(_bibliotheken_${_o} ${_d})
endforeach()
# Longest folder first, so that "profi/views/x.h" belongs to profi/views and not to profi.
list(SORT _ordner COMPARE STRING ORDER DESCENDING)

# The folder of the table that `pfad` (relative to app/, without the file name) lies in; "" if none.
function(_ordner_von pfad ergebnis)
  foreach(o ${_ordner})
    if(pfad STREQUAL o OR pfad MATCHES "^${o}/")
      set(${ergebnis} ${o} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${ergebnis} "" PARENT_SCOPE)
endfunction()

# The display library a system header <kopf> belongs to ("gtkmm" for gtkmm-4.0/gtkmm/window.h,
# "cairo" for cairo.h); "" when it belongs to none.
function(_anzeige_von kopf ergebnis)
  set(${ergebnis} "" PARENT_SCOPE)
  if(kopf MATCHES "^([^/]*)/")
    set(_erstes ${CMAKE_MATCH_1})
  else()
    string(REGEX REPLACE "\\.h$" "" _erstes "${kopf}")
  endif()
  # Versioned folders and names (gtk-4.0, webkit2, cairo-gobject) count as their library.
  foreach(b ${_anzeige_bibliotheken})
    if(_erstes STREQUAL b OR _erstes MATCHES "^${b}[-0-9.]")
      set(${ergebnis} ${b} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# The file an include names, relative to APP_DIR ("../x" when it lies outside the application): for
# #include "…" the including file's folder is searched first, then app/ (the include root); for #include <…>
# app/ alone. A quoted path that exists in neither place counts from the including folder when it starts
# with "./" or "../", else from app/. "" for an angle include that names no file under app/ (a system or
# library header).
function(_aufgeloest datei spelling eckig ergebnis)
  get_filename_component(_hier ${datei} DIRECTORY)
  set(_orte ${APP_DIR})
  if(NOT eckig)
    list(PREPEND _orte ${_hier})
  endif()
  set(_gefunden "")
  foreach(_ort ${_orte})
    # Asked of the file system as written, so that "x/../" needs the folder x as it does for the compiler.
    if(EXISTS "${_ort}/${spelling}" AND NOT IS_DIRECTORY "${_ort}/${spelling}")
      cmake_path(ABSOLUTE_PATH spelling BASE_DIRECTORY ${_ort} NORMALIZE OUTPUT_VARIABLE _gefunden)
      break()
    endif()
  endforeach()
  if(_gefunden STREQUAL "")
    if(eckig)
      set(${ergebnis} "" PARENT_SCOPE)
      return()
    elseif(spelling MATCHES "^\\.\\.?/")
      cmake_path(ABSOLUTE_PATH spelling BASE_DIRECTORY ${_hier} NORMALIZE OUTPUT_VARIABLE _gefunden)
    else()
      cmake_path(ABSOLUTE_PATH spelling BASE_DIRECTORY ${APP_DIR} NORMALIZE OUTPUT_VARIABLE _gefunden)
    endif()
  endif()
  file(RELATIVE_PATH _rel ${APP_DIR} ${_gefunden})
  set(${ergebnis} ${_rel} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files ${APP_DIR}/*.cpp ${APP_DIR}/*.cc ${APP_DIR}/*.h ${APP_DIR}/*.hpp ${APP_DIR}/*.c)
set(_bad)
foreach(f ${_files})
  file(RELATIVE_PATH _rel ${APP_DIR} ${f})
  get_filename_component(_dir ${_rel} DIRECTORY)
  _ordner_von("${_dir}" _von)
  if(_von STREQUAL "")
    list(APPEND _bad "${_rel}: its folder has no layer")
    continue()
  endif()
  file(STRINGS ${f} _zeilen REGEX "^[ \t]*#[ \t]*include")
  foreach(z ${_zeilen})
    if(z MATCHES "include[ \t]*\"([^\"]*)\"")
      set(_eckig OFF)
    elseif(z MATCHES "include[ \t]*<([^>]*)>")
      set(_eckig ON)
    else()
      continue()
    endif()
    set(_kopf ${CMAKE_MATCH_1})
    # The layers hold between the files themselves, however an include spells its path.
    _aufgeloest(${f} "${_kopf}" ${_eckig} _ziel)
    if(NOT _ziel STREQUAL "")
      get_filename_component(_ziel_dir "${_ziel}" DIRECTORY)
      # Files outside the application (the library, the lab programs) are not layers here.
      if(_ziel MATCHES "^\\.\\./" OR _ziel_dir STREQUAL "")
        continue()
      endif()
      _ordner_von("${_ziel_dir}" _nach)
      if(_nach STREQUAL "" OR _nach IN_LIST _darf_${_von})
        continue()
      endif()
      set(_wie "")
      if(_eckig)
        set(_wie " as <${_kopf}>")
      elseif(NOT _kopf STREQUAL _ziel)
        set(_wie " as \"${_kopf}\"")
      endif()
      list(APPEND _bad "${_rel} (${_von}) includes ${_ziel_dir}/ (${_nach})${_wie}")
    elseif(_eckig AND _von IN_LIST _anzeigefrei)
      _anzeige_von("${_kopf}" _bibliothek)
      if(NOT _bibliothek STREQUAL "" AND NOT _bibliothek IN_LIST _bibliotheken_${_von})
        list(APPEND _bad "${_rel} (${_von}) builds without a display but includes <${_kopf}>")
      endif()
    endif()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _report)
  message(FATAL_ERROR "Application folders include only the folders their layer names:\n  ${_report}")
endif()
message(STATUS "Every application folder includes only the folders its layer names")
