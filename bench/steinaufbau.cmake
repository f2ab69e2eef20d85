# steinaufbau: the whole run (translation, readout and Bell prediction) on the shipped start setup.
ph_bench(NAME steinaufbau_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/steinaufbau.cpp LIBS steinaufbau_lib)
ph_ort_in_quelle(steinaufbau_bench STEINAUFBAU_DATEN ${PH_ZUZAZID_QUELLE}/zuzazid)
