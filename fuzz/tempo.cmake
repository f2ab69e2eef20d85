# The benchmark's readers of outside text: the stored report, the script's output and the case list.
ph_fuzz(NAME tempo_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tempo_fuzz.cpp LIBS ph_tempo)
