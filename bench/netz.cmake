# Network basics: the complex product at 256² and 1024² beside numpy's matmul, and the speed probe.
ph_bench(NAME netz_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/netz_bench.cpp LIBS ph_structured)
target_compile_definitions(netz_bench PRIVATE PH_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
