# Speed of the diamond engine's physics core against QuTiP (bench/steinrechner.py, run by the benchmark).
ph_bench(NAME steinrechner_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/steinrechner.cpp LIBS steinrechner_kern)
ph_ort_in_quelle(steinrechner_bench PH_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})
