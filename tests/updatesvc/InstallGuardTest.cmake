# Run with cmake -P: installing a tovUpdSv that trusts the repository's test key must fail and
# leave nothing installed: that key's private half is in the repository, so anyone could sign a
# program with it and have the service run it as root. BUILD_DIR is a configured build, KEY_IS_TEST whether it embeds the test key.
cmake_minimum_required(VERSION 3.25)
set(prefix ${WORK_DIR}/install-guard)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component tovUpdSv --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB_RECURSE installed ${prefix}/*)
if(KEY_IS_TEST)
  if(result EQUAL 0 OR installed)
    message(FATAL_ERROR "a build with the test key was installed (result ${result}): ${installed}")
  endif()
  if(NOT err MATCHES "test key")
    message(FATAL_ERROR "the refusal does not give its reason: ${err}")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "a build with another key could not be installed: ${err}")
endif()
