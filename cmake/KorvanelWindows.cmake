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

# Where the Windows programs run: a Wine prefix of the build tree's own (made by the first
# program that runs in it, or beforehand by scripts/test-windows), quiet, with no display.
set(KORVANEL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(KORVANEL_WINE_ENVIRONMENT "WINEPREFIX=${KORVANEL_WINE_PREFIX}" "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=" "DISPLAY=")
