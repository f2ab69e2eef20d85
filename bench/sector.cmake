# The particle-sector series method beside the dense processor path on the same gates.
ph_bench(NAME sector_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sector.cpp LIBS ph_api)
