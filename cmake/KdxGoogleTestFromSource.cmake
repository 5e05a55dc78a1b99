# GoogleTest built from the source package (Debian: googletest, /usr/src/googletest), for a
# cross build that has no GoogleTest of its own. Gives the targets GTest::gtest, GTest::gmock
# and GTest::gtest_main, as find_package(GTest) does.
set(KDX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources for cross builds")
if(NOT EXISTS ${KDX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not at ${KDX_GOOGLETEST_SOURCE_DIR} "
                      "(scripts/bootstrap.sh installs them; or set KDX_GOOGLETEST_SOURCE_DIR)")
endif()
# find_package(GTest) brings Threads::Threads to the whole tree; so does this.
find_package(Threads REQUIRED)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${KDX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(name gtest gmock gtest_main)
  if(NOT TARGET GTest::${name})
    add_library(GTest::${name} ALIAS ${name})
  endif()
endforeach()
