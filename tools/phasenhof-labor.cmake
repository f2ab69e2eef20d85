# phasenhof-labor: the diamond lab's controller, station and workbench from the command line; built, not
# installed. The workbench's computations run the real steinaufbau and steinrechner of the build tree.
ph_app_executable(phasenhof-labor SOURCES ${CMAKE_CURRENT_LIST_DIR}/phasenhof-labor.cpp LIBS ph_zuzazid)
add_dependencies(phasenhof-labor ph_zuzazid_daten steinaufbau steinrechner steinaufbau_daten)

ph_test(NAME phasenhof_labor_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/phasenhof-labor_test.cpp)
if(TARGET phasenhof_labor_test)
  add_dependencies(phasenhof_labor_test phasenhof-labor)
  # The header-only test helpers: a test's own temporary folder.
  target_include_directories(phasenhof_labor_test PRIVATE ${PROJECT_SOURCE_DIR}/app)
  ph_ort_im_bau(phasenhof_labor_test PH_LABOR $<TARGET_FILE:phasenhof-labor>)
  ph_ort_in_quelle(phasenhof_labor_test PH_START_AUFBAU ${PH_ZUZAZID_QUELLE}/zuzazid/aufbauten/nachbau-guenstig.json)
endif()
