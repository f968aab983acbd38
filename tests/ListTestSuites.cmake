# Writes the CTest file of a test program that runs as several CTest tests
# (kavri_add_test_program's SPLIT), so that CTest spreads a long program over
# its jobs: one test per test suite, and one per case of a value-parameterized
# suite (a fault table, whose cases each wait out their own time-outs). Run
# after each build of the program:
#   cmake -DPROGRAM=... -DNAME=... -DLABEL=... -DTEST_ENV=... -DOUT=... -P ListTestSuites.cmake
# TEST_ENV is the tests' environment, ';' written as '|'.
string(REPLACE "|" ";" env "${TEST_ENV}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env} ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}): ${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# Filters, in the order listed: "Suite.*", or "Suite.Case/param" for each case
# of a parameterized suite.
set(filters)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND filters "${suite}.*")
  elseif(suite AND line MATCHES "^  ([^ ]+)  # GetParam\\(\\)")
    list(REMOVE_ITEM filters "${suite}.*")
    list(APPEND filters "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT filters)
  message(FATAL_ERROR "${PROGRAM} lists no tests")
endif()

set(content "# Generated from ${PROGRAM} --gtest_list_tests\n")
foreach(filter IN LISTS filters)
  string(REGEX REPLACE "\\.\\*$" "" test "${NAME}.${filter}")
  string(APPEND content
    "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${LABEL}]==]"
    " ENVIRONMENT [==[${env}]==])\n")
endforeach()
file(WRITE "${OUT}" "${content}")
