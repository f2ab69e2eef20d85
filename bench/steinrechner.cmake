# Speed of the diamond engine's physics core against QuTiP (bench/steinrechner.py, run by the benchmark).
ph_bench(NAME steinrechner_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/steinrechner.cpp LIBS steinrechner_kern)
target_compile_definitions(steinrechner_bench PRIVATE PH_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
