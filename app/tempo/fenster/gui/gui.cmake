# The benchmark window's tests on a virtual display, the way the shell's window tests run (unter_xvfb.sh,
# the shell's test helpers); screenshots land in gui-bilder/ of the build tree.
if(PH_TESTS)
  set(_tgui ${CMAKE_CURRENT_LIST_DIR})
  file(GLOB _tgui_tests CONFIGURE_DEPENDS ${_tgui}/*_test.cpp)
  foreach(t ${_tgui_tests})
    get_filename_component(_tn ${t} NAME_WE)
    add_executable(${_tn} ${t})
    ph_warnings(${_tn})
    target_include_directories(${_tn} PRIVATE ${PROJECT_SOURCE_DIR}/app/shell/gui)
    target_link_libraries(${_tn} PRIVATE ph_shell PkgConfig::PH_X11 GTest::gtest_main Threads::Threads)
    target_link_libraries(${_tn} PRIVATE ph_testorte)
    set_target_properties(${_tn} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/app/shell/gui/unter_xvfb.sh)
    add_dependencies(${_tn} ph_web)
    ph_display_test_properties(${_tn} _eigenschaften)
    gtest_discover_tests(${_tn} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${_eigenschaften})
  endforeach()
endif()
