# korvanel_add_test(name GTEST|QTEST SOURCES ... [LIBS ...] [LABELS ...])
# Registers one test executable with CTest. GTEST tests are plain unit tests;
# QTEST tests drive real widgets on the offscreen platform.
function(korvanel_add_test name kind)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    korvanel_strict_warnings(${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set(env "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" "LC_ALL=C.UTF-8")
    if(WIN32 AND CMAKE_CROSSCOMPILING)
        list(APPEND env ${KORVANEL_WINE_ENVIRONMENT})
    endif()
    if(kind STREQUAL "GTEST")
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
        set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
        list(APPEND env "ASAN_OPTIONS=detect_leaks=1")
    elseif(kind STREQUAL "QTEST" AND NOT KORVANEL_QT)
        message(FATAL_ERROR "korvanel_add_test: ${name} needs Qt, which this build is without")
    elseif(kind STREQUAL "QTEST")
        target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
        # Leaks inside fontconfig and the platform plugins are not ours to chase.
        list(APPEND env "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0"
            "QT_LOGGING_RULES=qt.qpa.*=false")
    else()
        message(FATAL_ERROR "korvanel_add_test: kind must be GTEST or QTEST, not ${kind}")
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${kind};${T_LABELS}"
        TIMEOUT 300)
endfunction()

# korvanel_add_foreign_locale_runs(name)
# Runs the registered test `name` again under each locale with other number separators, as a
# desktop in Germany or France starts the program (QApplication takes the process locale from
# the environment), as `name`.de_DE and `name`.fr_FR. The test itself must give exactly what it
# gives under C.UTF-8; a window test says it is skipped when the machine lacks the locale
# (support/process_locale.h, KORVANEL_SKIP_WITHOUT_ENVIRONMENT_LOCALE).
function(korvanel_add_foreign_locale_runs name)
    get_test_property(${name} ENVIRONMENT env)
    get_test_property(${name} LABELS labels)
    foreach(locale de_DE.UTF-8 fr_FR.UTF-8)
        string(REGEX REPLACE "\\..*" "" short ${locale})
        # The system's own words (strerror) stay English, so that the texts compared are the
        # program's; numbers and dates follow the locale.
        string(REPLACE "LC_ALL=C.UTF-8" "LC_ALL=${locale};LANGUAGE=en" localeEnv "${env}")
        add_test(NAME ${name}.${short} COMMAND ${name})
        set_tests_properties(${name}.${short} PROPERTIES ENVIRONMENT "${localeEnv}"
            LABELS "${labels};LOCALE" TIMEOUT 300)
    endforeach()
endfunction()
