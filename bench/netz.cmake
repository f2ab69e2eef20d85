# Network basics: the complex product at 256² and 1024² beside numpy's matmul, and the speed probe.
ph_bench(NAME netz_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/netz_bench.cpp LIBS ph_structured)
ph_ort_in_quelle(netz_bench PH_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})
# Network questions: grid-circuit amplitudes beside numpy executing the same plan, order quality against
# numpy's greedy einsum_path, and 2,048 exact answers of a 30-qubit circuit.
ph_bench(NAME netz_fragen_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/netz_fragen_bench.cpp LIBS ph_structured)
ph_ort_in_quelle(netz_fragen_bench PH_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})
