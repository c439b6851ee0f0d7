# Cross-compiling Korvanel's command-line programs and their tests for 64-bit Windows with
# Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the POSIX thread model, which std::thread
# needs), and running what it builds under Wine:
#
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DKORVANEL_QT=OFF
#
# scripts/test-windows does exactly that and runs the suites.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(korvanel_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvanel_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvanel_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${korvanel_mingw}-windres)

# Libraries and headers come from the MinGW tree alone, never from the build machine's /usr;
# programs (python3, wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${korvanel_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each program carries its C++ runtime, so that it runs from any folder on any Windows (and
# under Wine) without the compiler's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and the tests start the programs through Wine.
find_program(KORVANEL_WINE NAMES wine64 wine)
if(KORVANEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANEL_WINE})
endif()
