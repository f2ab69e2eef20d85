# The `phasenhof` command: a thin layer over the library's exported functions and the application's job
# writer and answer names.
add_executable(phasenhof ${CMAKE_CURRENT_LIST_DIR}/phasenhof.cpp)
ph_warnings(phasenhof)
target_link_libraries(phasenhof PRIVATE phasenhof-metal ph_kern_auftrag ph_gemeinsam nlohmann_json::nlohmann_json)
set_target_properties(phasenhof PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PH_BUILD_LIBEXEC}
  BUILD_RPATH "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}"
  INSTALL_RPATH "$ORIGIN/../../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS phasenhof RUNTIME DESTINATION ${PH_LIBEXEC_DIR})
# A link on PATH in the install tree and the build tree alike.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
add_custom_command(TARGET phasenhof POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink ../${PH_LIBEXEC_DIR}/phasenhof
          ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}/phasenhof)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink ../${PH_LIBEXEC_DIR}/phasenhof
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/phasenhof\")")

ph_test(NAME phasenhof_cli_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/phasenhof_cli_test.cpp)
if(TARGET phasenhof_cli_test)
  add_dependencies(phasenhof_cli_test phasenhof)
  # The header-only test helpers: a test's own temporary folder.
  target_include_directories(phasenhof_cli_test PRIVATE ${PROJECT_SOURCE_DIR}/app)
  ph_ort_im_bau(phasenhof_cli_test PH_CLI ${PH_BUILD_LIBEXEC}/phasenhof)
endif()
