# qz_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [QT] [ENVIRONMENT ...] [TIMEOUT s] [PREFIX p])
#
# One GoogleTest binary. Every test case runs as its own CTest test (so ctest -j runs them in
# parallel) in its own process, and the shared main gives each process a private temporary HOME and
# XDG folders. QT links the main that owns a QApplication on the offscreen platform. PREFIX goes
# before every CTest name (for a second binary of the same tests in another environment).
include(GoogleTest)
find_package(GTest REQUIRED)

function(qz_add_gtest name)
  cmake_parse_arguments(ARG "QT" "TIMEOUT;PREFIX" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY QZ_TEST_BINARIES ${name})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE qztestmain_qt)
  else()
    target_link_libraries(${name} PRIVATE qztestmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE QZ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                             QZ_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The environment travels in a generated source that the test main applies before any test runs
  # (variables the caller already set win), because CTest property lists lose all but their first
  # entry through test discovery.
  string(JOIN "\\n" env_text ${ARG_ENVIRONMENT})
  string(REPLACE "\"" "\\\"" env_text "${env_text}")
  set(env_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
  file(GENERATE OUTPUT ${env_source}
       CONTENT "extern const char* const kQzTestEnvironment;\nconst char* const kQzTestEnvironment = \"${env_text}\";\n")
  target_sources(${name} PRIVATE ${env_source})
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
