# libFuzzer target for the diamond job-text reader of steinrechner.
ph_fuzz(NAME steinrechner_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/steinrechner.cpp LIBS steinrechner_kern)
