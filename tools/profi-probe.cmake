# profi-probe: a command-line driver of the application's Pro model, for tests; built, not installed.
ph_app_executable(profi-probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/profi-probe.cpp LIBS ph_profi ph_dienste)

# Its service case serves on the ports 7746 … 7755 as the application does.
set(PH_TEST_LOCK_profi_probe_test dienst_ports)
ph_test(NAME profi_probe_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/profi-probe_test.cpp)
if(TARGET profi_probe_test)
  add_dependencies(profi_probe_test profi-probe)
  # The header-only test helpers: a test's own temporary folder.
  target_include_directories(profi_probe_test PRIVATE ${PROJECT_SOURCE_DIR}/app)
  ph_ort_im_bau(profi_probe_test PH_PROBE $<TARGET_FILE:profi-probe>)
endif()
# The Pro model's test kills a profi-probe child within the time to undo a deletion.
if(TARGET profi_test)
  add_dependencies(profi_test profi-probe)
  ph_ort_im_bau(profi_test PH_PROBE $<TARGET_FILE:profi-probe>)
endif()
# The local service's tests under hostile clients run the service in a profi-probe child.
foreach(_t lokaler_dienst_feindlich_test lokaler_dienst_rahmen_test lokaler_dienst_speicher_test)
  if(TARGET ${_t})
    add_dependencies(${_t} profi-probe)
    ph_ort_im_bau(${_t} PH_PROBE $<TARGET_FILE:profi-probe>)
  endif()
endforeach()
