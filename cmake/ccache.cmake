# Compiles through ccache when it is installed (option PH_CCACHE, on by default; a launcher given on the
# command line wins). Paths below the source folder are hashed relative to it, so that a clone of the same
# commit in another folder, built on the same machine, finds what this one compiled. Without ccache the
# build is the plain one.
option(PH_CCACHE "Compile through ccache when it is installed" ON)
if(PH_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(PH_CCACHE_PROGRAMM ccache)
  if(PH_CCACHE_PROGRAMM)
    set(_ph_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
        ${PH_CCACHE_PROGRAMM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_ph_ccache})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_ph_ccache})
    message(STATUS "Compiling through ${PH_CCACHE_PROGRAMM}")
  endif()
endif()
