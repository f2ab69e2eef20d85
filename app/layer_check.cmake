# Fails when a source file under app/ includes a header of a folder above its own, or when a folder that
# must build without a display includes a GTK, GDK, Cairo, GtkSourceView, WebKit or libsoup header.
# Every folder with C++ sources must have a line in the table below.
# Usage: cmake -DAPP_DIR=<app folder> -P layer_check.cmake
cmake_minimum_required(VERSION 3.25)

# folder:folders it may include (besides itself), lowest layer first.
set(_unten "gemeinsam plattform kern tempo profi dienste labor")
set(_schichten
  "gemeinsam:"
  "plattform:gemeinsam"
  "kern:gemeinsam plattform"
  "tempo:gemeinsam plattform kern"
  "profi:gemeinsam plattform kern tempo"
  "dienste:gemeinsam plattform kern tempo profi"
  "labor:gemeinsam plattform kern tempo profi dienste"
  "profi/views:${_unten}"
  "tempo/fenster:${_unten}"
  # The window tests start the whole application, so they see the shell.
  "profi/views/gui:${_unten} profi/views shell"
  "tempo/fenster/gui:${_unten} tempo/fenster shell"
  "shell:${_unten} profi/views tempo/fenster"
  "shell/gui:${_unten} profi/views tempo/fenster shell"
  "phasenhof:${_unten} profi/views tempo/fenster shell")
set(_ohne_anzeige gemeinsam plattform kern tempo profi dienste labor)

set(_ordner)
foreach(z ${_schichten})
  string(REGEX REPLACE ":.*" "" _o "${z}")
  string(REGEX REPLACE "^[^:]*:" "" _d "${z}")
  separate_arguments(_d UNIX_COMMAND "${_d}")
  list(APPEND _ordner ${_o})
  set(_darf_${_o} ${_o} ${_d})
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
    if(z MATCHES "include[ \t]*\"([^\"]*)/[^/\"]*\"")
      set(_ziel_dir ${CMAKE_MATCH_1})
      _ordner_von("${_ziel_dir}" _nach)
      # Paths that start outside the application (the library, the lab programs) are not layers here.
      if(_nach STREQUAL "" OR _nach IN_LIST _darf_${_von})
        continue()
      endif()
      list(APPEND _bad "${_rel} (${_von}) includes ${_ziel_dir}/ (${_nach})")
    elseif(_von IN_LIST _ohne_anzeige AND
           z MATCHES "include[ \t]*<((gtk|gtkmm|gdk|gdkmm|cairo|cairomm|gtksourceview|webkit|libsoup)[^/>]*/[^>]*|cairo[^>]*)>")
      list(APPEND _bad "${_rel} (${_von}) builds without a display but includes <${CMAKE_MATCH_1}>")
    endif()
  endforeach()
endforeach()
if(_bad)
  list(JOIN _bad "\n  " _report)
  message(FATAL_ERROR "Application folders include only downward:\n  ${_report}")
endif()
message(STATUS "Every application folder includes only downward")
