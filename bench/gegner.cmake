# Whole `phasenhof` runs beside qsim and Stim (PH_QSIM, PH_STIM, PH_GEGNER_DIR; see the source's head).
ph_bench(NAME gegner_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gegner_bench.cpp)
add_dependencies(gegner_bench phasenhof)
ph_ort_im_bau(gegner_bench PH_CLI ${PH_BUILD_LIBEXEC}/phasenhof)
