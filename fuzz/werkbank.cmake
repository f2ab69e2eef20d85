# The workbench's reading road on arbitrary paths, against a copy of the shipped lab data.
ph_fuzz(NAME werkbank_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/werkbank_fuzz.cpp LIBS ph_zuzazid)
target_compile_definitions(werkbank_fuzz PRIVATE WERKBANK_DATEN="${PH_ZUZAZID_QUELLE}")
