# Helpers shared by every module.

# A shared library that callers look up under a fixed outside file name (TVXKRN.dll,
# VektDll.Dll, ...): the file (and on ELF its soname) carries exactly that name, so a load by
# bare name finds a copy that is already loaded.
function(kdx_outside_library target file_name)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME "${file_name}"
    NO_SONAME ON)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE "-Wl,-soname,${file_name}")
  endif()
endfunction()

# Calls inside the library bind to its own definitions, even when another copy of the library
# (a test variant) is mapped into the same process. A Windows DLL always binds so.
function(kdx_bind_locally target)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE "-Wl,-Bsymbolic")
  endif()
endfunction()

# Places a library's file in a directory of its own under bin/ (library variants for tests);
# on Windows its import library goes to a directory of its own under lib/, so that variants of
# one outside name do not overwrite each other's.
function(kdx_output_directory target subdir)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${subdir}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${subdir}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/${subdir})
endfunction()

# A GoogleTest suite registered with CTest. Tests run in the build's bin directory, where the
# libraries under test live. Usage: kdx_add_test(name SOURCES a.cc b.cc LIBS x y [ENV K=V ...])
function(kdx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # kdx_platform for test_environment.cc.
  target_link_libraries(${name} PRIVATE ${T_LIBS} kdx_platform GTest::gtest GTest::gmock GTest::gtest_main)
  # VektCom's single-load guard is machine-wide: each build tree's tests use a block of their
  # own, so two build trees (or a running demo) never refuse each other's copy.
  string(MD5 tree_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${tree_hash}" 0 12 tree_hash)
  # No test waits for a click on one of VektCom's message boxes: they go to stderr. A suite's
  # own entries come first and win (test_environment.cc keeps the first value of a name).
  set(env ${T_ENV} "KDX_BIN_DIR=${KDX_TEST_PATH_PREFIX}${CMAKE_BINARY_DIR}/bin"
      "VEKTCOM_MEMORY_MAP_NAME=VektComMemoryMap-${tree_hash}" "VEKTCOM_MESSAGE_BOXES=stderr")
  # gtest_discover_tests hands a list-valued ENVIRONMENT on as separate words, so the entries
  # are compiled into the program instead (see test_environment.cc).
  list(JOIN env "\\n" env_text)
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/test_environment.cc)
  target_compile_definitions(${name} PRIVATE "KDX_TEST_ENVIRONMENT=\"${env_text}\"")
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests needs the emulator: done when the tests run, not at build time.
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      DISCOVERY_TIMEOUT 60
      DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
