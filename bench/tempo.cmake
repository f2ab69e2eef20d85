# The benchmark's output collector: what a competitor's flood of output costs to cut into lines.
ph_bench(NAME tempo_ausgabe_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tempo_ausgabe_bench.cpp LIBS ph_tempo)
