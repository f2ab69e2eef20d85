# The workbench's reading road on arbitrary paths, against a copy of the shipped lab data.
ph_fuzz(NAME werkbank_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/werkbank_fuzz.cpp LIBS ph_labor)
target_compile_definitions(werkbank_fuzz PRIVATE WERKBANK_DATEN="${PROJECT_SOURCE_DIR}/data/diamantlabor")
