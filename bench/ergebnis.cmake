# The results pane: the frequency page's rows for 4096 stored answers, and drawing each chart.
ph_bench(NAME ergebnis_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ergebnis_bench.cpp LIBS ph_profi_views)
