# Warnings are errors in our own code (never in third-party headers, which come in as SYSTEM).
function(wince_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# The platform's shared libraries bind calls between their own functions at link time:
# fewer symbol look-ups when a program starts. Data (and so every static and handle table)
# is still shared through the dynamic linker, one copy per process.
function(wince_shared_library target)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

# How CTest runs the GoogleTest executables: 0, each test in a process of its own; N, each
# executable in N shards, each shard's tests in one process. Under the sanitizers a process
# costs far more to start than most tests take, so their presets run shards.
set(WINCE_TEST_SHARDS 0 CACHE STRING "Shards per test executable (0: one process per test)")

# A GoogleTest executable registered with CTest: wince_test(name [ISOLATED] SOURCES ... LIBS ...)
# ISOLATED: its tests rely on a process of their own (state kept in the process across
# tests), so they never share one.
function(wince_test name)
  cmake_parse_arguments(T "ISOLATED" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  wince_strict(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Test code is most of the compile time and none of the run time: its files compile
  # eight to a unit and unoptimised (the code under test keeps its own flags).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE -O0)
  # Tests learn where the build put things from the environment; gtest_discover_tests
  # cannot carry a list-valued ENVIRONMENT, so the variables come in through env(1).
  # Tests run headless, on a desktop too; the display tests ask for a window themselves.
  # Leaks and hand-overs inside system libraries are named in tests/support/*.supp.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;WINCE_DISPLAY=headless;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan.supp;WINCE_SAMPLE_ROOT=${WINCE_SAMPLE_ROOT};WINCE_SOURCE_DIR=${CMAKE_SOURCE_DIR};WINCE_BIN_DIR=${CMAKE_BINARY_DIR}/bin;WINCE_LIB_DIR=${CMAKE_BINARY_DIR}/lib")
  if(WINCE_TEST_SHARDS GREATER 0 AND NOT T_ISOLATED)
    math(EXPR last "${WINCE_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}/shard${shard} COMMAND ${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      # A shard runs many tests: its time limit is the sum of theirs, not one test's.
      set_tests_properties(${name}/shard${shard} PROPERTIES TIMEOUT 900
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${WINCE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    return()
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# A Google Benchmark executable (benchmarks build only where the library is present).
function(wince_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  wince_strict(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# wince_install_into_device(target CE_FOLDER [NAME file-name])
# copies a built program or library into the sample device's fs/ after each build.
function(wince_install_into_device target folder)
  cmake_parse_arguments(I "" "NAME" "" ${ARGN})
  if(NOT I_NAME)
    set(I_NAME $<TARGET_FILE_NAME:${target}>)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${WINCE_SAMPLE_ROOT}/fs/${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> "${WINCE_SAMPLE_ROOT}/fs/${folder}/${I_NAME}")
  add_dependencies(${target} sample_device)
endfunction()

# Fails the configure when a source file is compiled into more than one target: a program,
# test or fuzz target links the library that holds what it uses, so that each file compiles
# once and every user runs the same code. A target built from another target's sources on
# purpose names it in its WINCE_VARIANT_OF property.
function(wince_check_each_source_built_once)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(clashes "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      get_target_property(variant_of ${target} WINCE_VARIANT_OF)
      foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        string(MD5 key "${path}")
        if(DEFINED owner_${key} AND NOT owner_${key} STREQUAL variant_of)
          list(APPEND clashes "  ${path}: ${owner_${key}} and ${target}")
        elseif(NOT DEFINED owner_${key})
          set(owner_${key} ${target})
        endif()
      endforeach()
    endforeach()
  endwhile()
  if(clashes)
    list(JOIN clashes "\n" text)
    message(FATAL_ERROR "Sources compiled into more than one target (link the target that "
      "holds them instead):\n${text}")
  endif()
endfunction()
