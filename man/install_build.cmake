# Shared by the install checks: installs the build in BUILD_DIR under prefix, or stops the check
# with what cmake --install said.
function(install_build prefix)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    OUTPUT_QUIET
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install gave status ${result}:\n${errors}")
  endif()
endfunction()
