# Shared build helpers.

# Warnings for our own code only.
function(ph_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Under AddressSanitizer the leak check at exit walks every thread's dynamic thread-local blocks as the
# sanitizer's runtime tracked them. Threads of modules loaded at run time with thread-local data of their
# own (GTK's and WebKit's; the OpenCL driver PoCL with its compiler and worker threads) leave that record with
# bogus ranges on this C library, and the check crashes after a passing test ("Tracer caught signal 11").
# The window tests and every test whose process, or a program it starts, can open the OpenCL device run
# without that tracking; the leak check itself stays on.
set(PH_ASAN_OHNE_TLS_VERFOLGUNG)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
  set(_ph_ohne_tls "ASAN_OPTIONS=path_list_append:intercept_tls_get_addr=0")
  set(PH_ASAN_OHNE_TLS_VERFOLGUNG ENVIRONMENT_MODIFICATION ${_ph_ohne_tls})
endif()

# ph_hat_grafik(<target> <result_var>)
# ON when the target has the graphics layer (ph_gpu) in it, or a program it depends on has: through its
# link libraries, theirs, and the targets named by add_dependencies (the programs a test starts).
function(ph_hat_grafik target ergebnis)
  set(_offen ${target})
  set(_gesehen)
  while(_offen)
    list(POP_FRONT _offen _t)
    if(_t IN_LIST _gesehen)
      continue()
    endif()
    list(APPEND _gesehen ${_t})
    if(_t STREQUAL "ph_gpu")
      set(${ergebnis} ON PARENT_SCOPE)
      return()
    endif()
    get_target_property(_art ${_t} TYPE)
    set(_eigenschaften INTERFACE_LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES)
    if(NOT _art STREQUAL "INTERFACE_LIBRARY" AND NOT _art STREQUAL "UTILITY")
      list(APPEND _eigenschaften LINK_LIBRARIES)
    endif()
    foreach(_e ${_eigenschaften})
      get_target_property(_verweise ${_t} ${_e})
      if(NOT _verweise)
        continue()
      endif()
      # Names inside generator expressions ($<LINK_ONLY:x>, $<LINK_LIBRARY:WHOLE_ARCHIVE,x>) count too.
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" _namen "${_verweise}")
      foreach(_n ${_namen})
        if(TARGET ${_n} AND NOT _n IN_LIST _gesehen)
          list(APPEND _offen ${_n})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${ergebnis} OFF PARENT_SCOPE)
endfunction()

# At the end of the configuration, when every library and program is named: the cases of each test program
# that has the graphics layer in it, or starts a program that has it, run without the tracking. The
# program's cases are known only once it is built (gtest_discover_tests lists them in <name>_TESTS of its
# folder's test file), so a small file included after that list sets their environment.
function(_ph_geraet_tests_markieren)
  get_property(_programme GLOBAL PROPERTY PH_TESTPROGRAMME)
  foreach(_p ${_programme})
    ph_hat_grafik(${_p} _grafik)
    if(NOT _grafik)
      continue()
    endif()
    get_target_property(_quelle ${_p} SOURCE_DIR)
    get_target_property(_ziel ${_p} BINARY_DIR)
    set(_datei ${_ziel}/${_p}_ohne_tls_verfolgung.cmake)
    file(WRITE ${_datei} "if(${_p}_TESTS)\n"
      "  set_tests_properties(\${${_p}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION \"${_ph_ohne_tls}\")\n"
      "endif()\n")
    set_property(DIRECTORY ${_quelle} APPEND PROPERTY TEST_INCLUDE_FILES ${_datei})
  endforeach()
endfunction()

# ph_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases are registered with CTest one by one.
function(ph_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT PH_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  ph_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock nlohmann_json::nlohmann_json Threads::Threads
    ph_testorte)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/app(/|$)")
    target_link_libraries(${T_NAME} PRIVATE ph_testheim_nur_home)
  else()
    target_link_libraries(${T_NAME} PRIVATE ph_testheim)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Sanitizer builds run a test several times slower than the plain build: its time limit grows with it.
  # Tests that measure memory learn from PH_SANITIZED that a sanitizer's quarantine and shadow hold it.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=(address|thread)")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    target_compile_definitions(${T_NAME} PRIVATE PH_SANITIZED=1)
  endif()
  set(_props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "POCL_CACHE_DIR=${PROJECT_BINARY_DIR}/pocl-cache")
  if(T_LABELS)
    list(APPEND _props LABELS "${T_LABELS}")
  endif()
  # A folder may name a resource lock for one test program (set(PH_TEST_LOCK_<name> <lock>) before the
  # program is made): its cases then never run at the same time as other cases holding that lock.
  if(DEFINED PH_TEST_LOCK_${T_NAME})
    list(APPEND _props RESOURCE_LOCK "${PH_TEST_LOCK_${T_NAME}}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
  if(PH_ASAN_OHNE_TLS_VERFOLGUNG)
    get_property(_programme GLOBAL PROPERTY PH_TESTPROGRAMME)
    if(NOT _programme)
      cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ph_geraet_tests_markieren)
    endif()
    set_property(GLOBAL APPEND PROPERTY PH_TESTPROGRAMME ${T_NAME})
  endif()
endfunction()

# The properties of every window test case (label "display"): each starts a virtual display, a session bus,
# GTK and mostly WebKit's web and network processes, about two cores' worth of work, so ctest counts it as
# two (on two cores it then runs beside nothing else); the time limit leaves room for a machine busy with
# other work. The runner (unter_xvfb.sh) learns the limit and ends the test inside it, its waits with a
# failure that names the step still waiting. A window test program may ask for more cores
# (set(PH_DISPLAY_CORES_<name> n) before it is made). Under AddressSanitizer they run without the tracking of
# threads' dynamic thread-local data (see above).
set(PH_DISPLAY_TEST_TIMEOUT 480)
set(PH_DISPLAY_TEST_PROPERTIES TIMEOUT ${PH_DISPLAY_TEST_TIMEOUT}
  ENVIRONMENT PH_FENSTERTEST_ZEIT=${PH_DISPLAY_TEST_TIMEOUT} LABELS display ${PH_ASAN_OHNE_TLS_VERFOLGUNG})
function(ph_display_test_properties name out_var)
  set(_kerne 2)
  if(DEFINED PH_DISPLAY_CORES_${name})
    set(_kerne ${PH_DISPLAY_CORES_${name}})
  endif()
  set(${out_var} ${PH_DISPLAY_TEST_PROPERTIES} PROCESSORS ${_kerne} PARENT_SCOPE)
endfunction()

# ph_folder_sources(<dir> <sources_var> <tests_var>)
# The .cpp files of one folder (not of its sub-folders), cut into library sources and name_test.cpp files.
function(ph_folder_sources dir srcs_var tests_var)
  file(GLOB _all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(_srcs)
  set(_tests)
  foreach(f ${_all})
    get_filename_component(_name ${f} NAME)
    if(_name MATCHES "_test\\.cpp$")
      list(APPEND _tests ${f})
    else()
      list(APPEND _srcs ${f})
    endif()
  endforeach()
  set(${srcs_var} ${_srcs} PARENT_SCOPE)
  set(${tests_var} ${_tests} PARENT_SCOPE)
endfunction()

# ph_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
function(ph_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  ph_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads ph_testorte)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# ph_fuzz(NAME <name> SOURCES <files...> LIBS <targets...>)
function(ph_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()
