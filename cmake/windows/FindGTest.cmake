# GoogleTest for the Windows build, compiled by the cross-compiler from the source that
# Debian's googletest package installs (/usr/src/googletest), with the targets FindGTest
# gives on Linux: GTest::gtest, GTest::gtest_main, GTest::gmock.
find_path(GTEST_SOURCE_DIR googletest/CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GTest REQUIRED_VARS GTEST_SOURCE_DIR)
if(GTest_FOUND AND NOT TARGET GTest::gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    # Its own CMake files name the targets GTest::gtest, GTest::gtest_main and GTest::gmock.
    add_subdirectory("${GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
