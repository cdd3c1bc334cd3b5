# Run with cmake -P: the test key is recognised however its key file is spelled, and another key
# is not, so a release build cannot embed the test key by accident.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/updatesvc/PublicKey.cmake)
set(test_key ${SOURCE_DIR}/updatesvc/keys/test-public-key.txt)

qz_updsvc_read_key(${test_key} key)
string(TOLOWER "${key_p}" lower_p)
set(respelled ${WORK_DIR}/respelled-test-key.txt)
file(WRITE ${respelled}
     "# the test key, reordered and in lower case\n  y=${key_y}\n\ng =${key_g}\nq= ${key_q}\np = ${lower_p}\t\n")

qz_updsvc_is_test_key(${respelled} ${test_key} respelled_is_test)
qz_updsvc_is_test_key(${SOURCE_DIR}/tests/updatesvc/keys/other-public-key.txt ${test_key} other_is_test)
if(NOT respelled_is_test)
  message(FATAL_ERROR "the respelled test key was not recognised as the test key")
endif()
if(other_is_test)
  message(FATAL_ERROR "another key was taken for the test key")
endif()
