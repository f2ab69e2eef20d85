# Window tests. Every *_test.cpp of this folder runs each of its cases in a process of its own, on a
# virtual display with a session bus of its own and temporary XDG folders (unter_xvfb.sh); screenshots
# land in gui-bilder/ of the build tree. The *.sh tests drive the program Phasenhof itself.
if(PH_TESTS)
  pkg_check_modules(PH_X11 REQUIRED IMPORTED_TARGET x11)
  set(_gui ${CMAKE_CURRENT_LIST_DIR})
  # The workbench's spectrum runs the engine with half the cores (Werkbank::threads) beside WebKit.
  set(PH_DISPLAY_CORES_werkbank_seite_test 4)
  file(GLOB _gui_tests CONFIGURE_DEPENDS ${_gui}/*_test.cpp)
  foreach(t ${_gui_tests})
    get_filename_component(_tn ${t} NAME_WE)
    add_executable(${_tn} ${t})
    ph_warnings(${_tn})
    target_link_libraries(${_tn} PRIVATE ph_shell PkgConfig::PH_X11 GTest::gtest_main Threads::Threads)
    target_link_libraries(${_tn} PRIVATE ph_testorte)
    set_target_properties(${_tn} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests
      CROSSCOMPILING_EMULATOR ${_gui}/unter_xvfb.sh)
    add_dependencies(${_tn} ph_web)
    # The service switch starts the local service on the real ports 7746 … 7755: one user of them at a time.
    set(_sperre)
    if(_tn STREQUAL "dienst_schalter_test")
      set(_sperre RESOURCE_LOCK dienst_ports)
    endif()
    ph_display_test_properties(${_tn} _eigenschaften)
    gtest_discover_tests(${_tn} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ${_eigenschaften} ${_sperre})
  endforeach()
  file(GLOB _gui_skripte CONFIGURE_DEPENDS ${_gui}/*_test.sh)
  foreach(s ${_gui_skripte})
    get_filename_component(_sn ${s} NAME_WE)
    add_test(NAME ${_sn} COMMAND ${_gui}/unter_xvfb.sh bash ${s} $<TARGET_FILE:Phasenhof> ${PROJECT_BINARY_DIR})
    ph_display_test_properties(${_sn} _eigenschaften)
    set_tests_properties(${_sn} PROPERTIES ${_eigenschaften})
  endforeach()
endif()
