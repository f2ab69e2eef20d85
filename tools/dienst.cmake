# The local HTTP service seen from Python's http.client and curl, through `profi-probe dienst`: the routes
# and 200 random programs against a numpy state vector, and a bounded load test on loopback.
if(PH_TESTS)
  foreach(_teil http last)
    add_test(NAME dienst_${_teil}_test
      COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/dienst_test.py $<TARGET_FILE:profi-probe> ${_teil})
    set_tests_properties(dienst_${_teil}_test PROPERTIES TIMEOUT 300 RESOURCE_LOCK dienst_ports SKIP_RETURN_CODE 77
      ENVIRONMENT "POCL_CACHE_DIR=${PROJECT_BINARY_DIR}/pocl-cache" ${PH_ASAN_OHNE_TLS_VERFOLGUNG})
  endforeach()
endif()
