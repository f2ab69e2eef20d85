# libFuzzer targets of steinaufbau's readers: the JSON reader, and the setup translation on the shipped
# parts catalogue (the same source, switched by STEINAUFBAU_KATALOG).
ph_fuzz(NAME steinaufbau_json_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/steinaufbau.cpp LIBS steinaufbau_lib)
ph_fuzz(NAME steinaufbau_aufbau_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/steinaufbau.cpp LIBS steinaufbau_lib)
target_compile_definitions(steinaufbau_aufbau_fuzz PRIVATE
  STEINAUFBAU_KATALOG="${PH_ZUZAZID_QUELLE}/zuzazid/katalog")
