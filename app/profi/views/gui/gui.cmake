# Window tests of the Pro window's views. Every *_test.cpp of this folder runs each of its cases in a process
# of its own on a virtual display (unter_xvfb.sh of the shell's window tests); screenshots land in
# gui-bilder/ of the build tree. A *_anwendung_test.cpp drives the views inside the whole application (its
# menu, its windows and dialogs) and links the shell with the shell's window-test helpers.
if(PH_TESTS)
  set(_vgui ${CMAKE_CURRENT_LIST_DIR})
  file(GLOB _vgui_tests CONFIGURE_DEPENDS ${_vgui}/*_test.cpp)
  foreach(t ${_vgui_tests})
    get_filename_component(_tn ${t} NAME_WE)
    add_executable(${_tn} ${t})
    ph_warnings(${_tn})
    target_link_libraries(${_tn} PRIVATE ph_profi_views PkgConfig::PH_X11 GTest::gtest_main Threads::Threads)
    if(_tn MATCHES "_anwendung_test$")
      target_link_libraries(${_tn} PRIVATE ph_shell PkgConfig::PH_X11)
      target_include_directories(${_tn} PRIVATE ${PROJECT_SOURCE_DIR}/app/shell/gui)
      add_dependencies(${_tn} ph_web)
    endif()
    target_link_libraries(${_tn} PRIVATE ph_testorte)
    set_target_properties(${_tn} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/app/shell/gui/unter_xvfb.sh)
    ph_display_test_properties(${_tn} _eigenschaften)
    gtest_discover_tests(${_tn} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${_eigenschaften})
  endforeach()
endif()
