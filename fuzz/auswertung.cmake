# The station's five evaluations on made point lists, settings and data files.
ph_fuzz(NAME auswertung_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/auswertung_fuzz.cpp LIBS ph_zuzazid)
