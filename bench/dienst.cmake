# The local service's answer tally of 1048576 shots of 60 qubits beside the run itself; the service under
# wrk is measured by dienst_wrk.sh.
ph_bench(NAME dienst_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dienst_bench.cpp LIBS ph_dienste)
# The local service under load in one process: the real listener and routes beside a load client of 64
# connections; requests per second, errors, p50 and p99 per route.
ph_bench(NAME dienst_last_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dienst_last_bench.cpp LIBS ph_dienste)
