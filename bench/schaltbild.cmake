# The Pro window's editor side: drawing the circuit diagram (the part in view and the whole canvas), the
# editor's help pass over the longest text it handles, and the history rows for 1,000 runs.
ph_bench(NAME schaltbild_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/schaltbild_bench.cpp LIBS ph_profi_views)
