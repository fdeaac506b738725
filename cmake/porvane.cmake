# Helpers shared by every CMakeLists of the project.

# porvane_library(<name> SOURCES ... [DEPS ...] [DIR <dir>])
# A subsystem library porvane_<name> whose sources lie in src/<dir> (default: src/<name>;
# a library of a sub-folder, such as mechanics/bbm, gives DIR).  Headers are included as
# "<dir>/<file>.hpp" from src/.  DEPS are the other libraries it may use; they are recorded
# for the layering check.
function(porvane_library name)
  cmake_parse_arguments(ARG "" "DIR" "SOURCES;DEPS;LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  add_library(porvane_${name} STATIC ${ARG_SOURCES})
  # With PORVANE_UNITY_LIBS (the default) the library's sources are compiled a few to a unit,
  # with the same options, so that the headers they share are read once per unit.  Helpers at
  # file scope, in an anonymous namespace too, must have names unique within the library.
  if(PORVANE_UNITY_LIBS)
    set_target_properties(porvane_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  target_include_directories(porvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(porvane_${name} PUBLIC porvane_${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(porvane_${name} PUBLIC ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY PORVANE_LAYERS "${name}=${ARG_DIR}:${ARG_DEPS}")
endfunction()

# The tests run the parallel loops with more threads than a test machine may have cores (the
# results must not depend on the thread count).  OpenMP threads that spin while they wait
# for the next loop then take the cores from the threads at work, and a solve of a second
# takes a minute; waiting threads of every test sleep instead.
set(PORVANE_TEST_OMP "OMP_WAIT_POLICY=set:passive")

# porvane_unit_test(<name> SOURCES ... LIBS ... [SLOW <Suite.Case> ...])
# One GoogleTest executable.  Its cases are registered with CTest one by one, or, with
# PORVANE_TESTS_BY_PROGRAM (the default of the sanitizer build), the whole program as one test
# named after it: every process there pays the sanitizers' start-up and the leak check at its
# end, and a program runs all its cases in one.  The SLOW cases (minutes under the sanitizers)
# then form a test <name>.slow of their own, labelled slow, which ./test.sh leaves out of the
# sanitizer run; the release run runs them with the others.
function(porvane_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SLOW" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  # Every test program reads the GoogleTest header compiled once (porvane_test_pch), with the
  # same options: OpenMP's too, which most have through the libraries they test.
  if(TARGET porvane_test_pch)
    target_link_libraries(${name} PRIVATE OpenMP::OpenMP_CXX)
    target_precompile_headers(${name} REUSE_FROM porvane_test_pch)
  endif()
  # The sources of a test program are compiled together, a few to a unit, so that the headers
  # they share (gtest above all) are read once per unit.  Helpers at file scope, in an anonymous
  # namespace too, must therefore have names unique within their program.
  # Within a unit the test files are included files, so gcc would warn of every test class
  # derived from a fixture of an anonymous namespace (-Wsubobject-linkage): meant for headers.
  if(PORVANE_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_compile_definitions(${name} PRIVATE PORVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  # Each build tree gives its tests a scratch folder of its own, so that builds running side
  # by side never share the files their tests write.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-scratch)
  # Threads that wait for work sleep rather than spin (PORVANE_TEST_OMP): see below.
  if(PORVANE_TESTS_BY_PROGRAM)
    if(ARG_SLOW)
      list(JOIN ARG_SLOW ":" slow)
      add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${slow})
      add_test(NAME ${name}.slow COMMAND ${name} --gtest_filter=${slow})
      set_tests_properties(${name}.slow PROPERTIES LABELS "unit;slow"
                           ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/test-scratch"
                           ENVIRONMENT_MODIFICATION "${PORVANE_TEST_OMP}")
    else()
      add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS unit
                         ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/test-scratch"
                         ENVIRONMENT_MODIFICATION "${PORVANE_TEST_OMP}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS unit ENVIRONMENT "TMPDIR=${CMAKE_BINARY_DIR}/test-scratch"
                                    ENVIRONMENT_MODIFICATION "${PORVANE_TEST_OMP}")
  endif()
endfunction()

# porvane_case(<program> <case-dir>)
# An end-to-end case: <case-dir> holds the input files, a README naming the reference and an
# expected/ folder.  The program runs in a temporary copy of the folder; tools/run_case.sh
# compares what it wrote with expected/ (its header lists the conventions: stdout, status,
# whole files or their first lines, prepare.sh extracts, the run date masked as @DATE@).
function(porvane_case program dir)
  get_filename_component(case ${dir} NAME)
  add_test(NAME case.${program}.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tools/run_case.sh $<TARGET_FILE:${program}>
                   ${dir} ${CMAKE_CURRENT_BINARY_DIR}/case-work/${program}.${case})
  set_tests_properties(case.${program}.${case} PROPERTIES LABELS case TIMEOUT 600
                       ENVIRONMENT_MODIFICATION "${PORVANE_TEST_OMP}")
endfunction()

# porvane_cases(<program> <glob-dir>): one end-to-end case per folder below <glob-dir>.
function(porvane_cases program root)
  file(GLOB dirs LIST_DIRECTORIES true ${root}/*)
  foreach(d IN LISTS dirs)
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/expected)
      porvane_case(${program} ${d})
    endif()
  endforeach()
endfunction()
