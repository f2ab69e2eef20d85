# libFuzzer targets of the application's readers of outside text: the run-record reader (history files)
# and the preparation of native program text.
ph_fuzz(NAME lauf_json_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/lauf_json_fuzz.cpp LIBS ph_profi)
ph_fuzz(NAME vorbereiten_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/vorbereiten_fuzz.cpp LIBS ph_profi)
# The Pauli product reader on typed text.
ph_fuzz(NAME pauli_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pauli_fuzz.cpp LIBS ph_profi)
