# The workbench's spectrum and field search with the real programs, at the worker counts of 8 and 2 cores.
ph_bench(NAME werkbank_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/werkbank_bench.cpp LIBS ph_zuzazid)
add_dependencies(werkbank_bench steinaufbau steinrechner)
