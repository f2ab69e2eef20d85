# Network contraction and MPS at one thread against all threads, interleaved.
ph_bench(NAME faeden_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/faeden_bench.cpp LIBS ph_structured)
