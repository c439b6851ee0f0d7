# CLI11 for the Windows build: the build machine's CLI11 is nothing but headers, so they serve
# the cross-compiler too. They are copied into the build tree, because the folder they are
# installed in (/usr/include) also holds the build machine's C library, which the
# cross-compiler must never see.
find_path(CLI11_HOST_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CLI11 REQUIRED_VARS CLI11_HOST_INCLUDE_DIR)
if(CLI11_FOUND AND NOT TARGET CLI11::CLI11)
    set(copied "${CMAKE_BINARY_DIR}/host-headers")
    file(COPY "${CLI11_HOST_INCLUDE_DIR}/CLI" DESTINATION "${copied}")
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${copied}")
endif()
