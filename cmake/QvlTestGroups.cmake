# Read by CTest before it runs the tests (see qvl_test_program in
# tests/CMakeLists.txt): adds the tests of one test program. Given:
#   qvl_program        the test program
#   qvl_list_file      where its test list is kept between runs
#   qvl_label          the label of its tests (its folder)
#   qvl_timeout        the time limit of one test, in seconds
#   qvl_environment    the environment of every test (it gives the time limit)
#   qvl_own_display    words that give a test a process and an X server of its own
#   qvl_one_at_a_time  words that make tests run while no other such test runs
#   qvl_plain_only     words of tests left out of the sanitizer builds
#   qvl_sanitized_anyway  words of tests kept there though they hold one
#
# The tests of a suite run in one process, one CTest test named
# "<label>/<suite>.*" (suite names recur in other programs): the windowing
# library and GL start once for all of them. Tests whose names hold a word of
# qvl_own_display are CTest tests of their own, named "<label>/<suite>.<test>".
# Tests whose names hold a word of qvl_one_at_a_time are grouped apart
# ("<label>/<suite>.*<word>*") and hold a lock named after the word. Tests
# whose names hold a word of qvl_plain_only and none of qvl_sanitized_anyway
# are not added (in a sanitizer
# build: what they run costs several times as much there, and the sanitizers
# meet the same code in the tests of its parts). With the
# environment variable QVL_TEST_SELECT set to a regular expression, only the
# tests whose full names ("<suite>.<test>") match it are added.

# The program's tests as "<suite>.<test>", listed by the program once after
# each build.
function(qvl_listed_tests result)
  if(NOT EXISTS "${qvl_list_file}" OR NOT "${qvl_list_file}" IS_NEWER_THAN "${qvl_program}"
     OR NOT "${qvl_list_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    execute_process(COMMAND "${qvl_program}" --gtest_list_tests
                    TIMEOUT 60 OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
    if(NOT listed EQUAL 0)
      message(FATAL_ERROR "${qvl_program} did not list its tests (${listed}):\n${listing}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(tests)
    foreach(line IN LISTS lines)
      # A parameter's comment follows the name.
      string(REGEX REPLACE " *#.*" "" line "${line}")
      if(line MATCHES "^([^ ].*)\\.$")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  (.+)$")
        set(test "${suite}.${CMAKE_MATCH_1}")
        if(NOT test MATCHES "DISABLED_")
          list(APPEND tests "${test}")
        endif()
      endif()
    endforeach()
    file(WRITE "${qvl_list_file}" "${tests}")
  endif()
  file(READ "${qvl_list_file}" tests)
  set(${result} "${tests}" PARENT_SCOPE)
endfunction()

# The first of the words that the test's name holds, or nothing.
function(qvl_word_of test words result)
  set(found "")
  foreach(word IN LISTS words)
    string(FIND "${test}" "${word}" at)
    if(NOT found AND at GREATER_EQUAL 0)
      set(found "${word}")
    endif()
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

# One CTest test running the listed tests in one process, with the extra
# environment and properties. The program gives each of the tests the time
# limit itself (QVL_TEST_TIMEOUT); CTest ends the process only if it outlasts
# all of them together.
function(qvl_add_process name tests environment)
  list(JOIN tests ":" filter)
  list(LENGTH tests count)
  math(EXPR limit "${qvl_timeout} * ${count}")
  add_test("${qvl_label}/${name}" "${qvl_program}" "--gtest_filter=${filter}")
  # Larger groups start first, so that none is left running alone at the end.
  set_tests_properties("${qvl_label}/${name}" PROPERTIES LABELS "${qvl_label}" TIMEOUT ${limit} COST ${count}
                       ENVIRONMENT "${qvl_environment};${environment}" ${ARGN})
endfunction()

if(NOT EXISTS "${qvl_program}")
  get_filename_component(program_name "${qvl_program}" NAME)
  add_test("${program_name}_NOT_BUILT" "${program_name}_NOT_BUILT")
  return()
endif()

# Adds the groups and the tests of their own. Each group is a list variable
# named after its CTest test, whose name and properties are kept in
# <group>_name and <group>_properties (local to this function: CTest reads the
# programs of all folders in one scope).
function(qvl_add_tests)
  qvl_listed_tests(tests)
  set(groups)
  foreach(test IN LISTS tests)
    if(DEFINED ENV{QVL_TEST_SELECT} AND NOT test MATCHES "$ENV{QVL_TEST_SELECT}")
      continue()
    endif()
    qvl_word_of("${test}" "${qvl_plain_only}" plain_only)
    qvl_word_of("${test}" "${qvl_sanitized_anyway}" sanitized_anyway)
    if(plain_only AND NOT sanitized_anyway)
      continue()
    endif()
    qvl_word_of("${test}" "${qvl_one_at_a_time}" lock)
    set(lock_properties)
    if(lock)
      set(lock_properties RESOURCE_LOCK "${lock}")
    endif()
    qvl_word_of("${test}" "${qvl_own_display}" own_display)
    if(own_display)
      qvl_add_process("${test}" "${test}" "QVL_TEST_OWN_DISPLAY=1" ${lock_properties})
      continue()
    endif()
    string(REGEX REPLACE "\\.[^.]*$" "" suite "${test}")
    set(name "${suite}.*")
    if(lock)
      set(name "${suite}.*${lock}*")
    endif()
    string(MAKE_C_IDENTIFIER "group_${name}" group)
    if(NOT DEFINED ${group})
      list(APPEND groups ${group})
      set(${group}_name "${name}")
      set(${group}_properties ${lock_properties})
    endif()
    list(APPEND ${group} "${test}")
  endforeach()
  foreach(group IN LISTS groups)
    qvl_add_process("${${group}_name}" "${${group}}" "" ${${group}_properties})
  endforeach()
endfunction()

qvl_add_tests()
