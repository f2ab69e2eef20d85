# phasenhof-tempo: the benchmark without its window, for developers; built, not installed.
ph_app_executable(phasenhof-tempo SOURCES ${CMAKE_CURRENT_LIST_DIR}/phasenhof-tempo.cpp LIBS ph_tempo)

ph_test(NAME phasenhof_tempo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/phasenhof-tempo_test.cpp)
if(TARGET phasenhof_tempo_test)
  add_dependencies(phasenhof_tempo_test phasenhof-tempo)
  ph_ort_im_bau(phasenhof_tempo_test PH_TEMPO $<TARGET_FILE:phasenhof-tempo>)
  # The header-only test helpers for places that take no file.
  target_include_directories(phasenhof_tempo_test PRIVATE ${PROJECT_SOURCE_DIR}/app)
endif()

ph_test(NAME phasenhof_tempo_ende_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/phasenhof-tempo_ende_test.cpp)
if(TARGET phasenhof_tempo_ende_test)
  add_dependencies(phasenhof_tempo_ende_test phasenhof-tempo)
  target_include_directories(phasenhof_tempo_ende_test PRIVATE ${PROJECT_SOURCE_DIR}/app)
  ph_ort_im_bau(phasenhof_tempo_ende_test PH_TEMPO $<TARGET_FILE:phasenhof-tempo>)
endif()
