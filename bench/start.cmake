# The application's start as a person sees it: main window mapped, first painted, start page drawn.
if(TARGET Phasenhof)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PH_X11_BENCH REQUIRED IMPORTED_TARGET x11)
  ph_bench(NAME start_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/start_bench.cpp LIBS PkgConfig::PH_X11_BENCH)
  add_dependencies(start_bench Phasenhof)
endif()
