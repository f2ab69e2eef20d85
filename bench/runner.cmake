# Whole programs through ph_rechnen: random circuits, sampling of many shots.
ph_bench(NAME runner_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/runner_bench.cpp LIBS ph_api)
