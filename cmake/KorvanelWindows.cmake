# The Windows build (cmake/mingw-w64-x86_64.cmake): the folders free of Qt and their tests,
# compiled by MinGW-w64 and run under Wine.

if(KORVANEL_QT)
    message(FATAL_ERROR "The Windows build here has no Qt for Windows: configure it with "
        "-DKORVANEL_QT=OFF (the windows are built on Windows, docs/building-on-windows.md)")
endif()
if(KORVANEL_SANITIZE)
    message(FATAL_ERROR "MinGW-w64 has no AddressSanitizer or UndefinedBehaviorSanitizer: "
        "configure the Windows build with -DKORVANEL_SANITIZE=OFF")
endif()

# Folders not built for Windows until their suites have been built and run here under Wine, and
# their programs give the Linux programs' bytes: sim/ (the MEP model's population still differs
# in the last digits of some numbers). They and their tests are left out of
# the Windows build; a folder leaves this list once it builds and its tests pass, and its tests
# (with the comparisons with the Linux build in tests/windows) switch on with it.
set(KORVANEL_WAITING_FOR_PLATFORM sim)

# Where the Windows programs run: a Wine prefix of the build tree's own (made by the first
# program that runs in it, or beforehand by scripts/test-windows), quiet, with no display.
set(KORVANEL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(KORVANEL_WINE_ENVIRONMENT "WINEPREFIX=${KORVANEL_WINE_PREFIX}" "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=" "DISPLAY=")
