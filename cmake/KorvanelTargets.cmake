# Compile settings shared by every target of our own: strict warnings (errors when
# KORVANEL_WERROR is on), and the sanitizers when KORVANEL_SANITIZE is on.
if(KORVANEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

function(korvanel_strict_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion $<$<BOOL:${KORVANEL_WERROR}>:-Werror>)
endfunction()

# korvanel_library(name [QT] SOURCES ... [DEPENDS ...])
# One static library of a subsystem; src/ is the include root. QT turns on Qt's code
# generators (moc, rcc) for libraries with widgets or resources.
function(korvanel_library name)
    cmake_parse_arguments(L "QT" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${L_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ${L_QT} AUTORCC ${L_QT} AUTOUIC OFF)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPENDS})
    korvanel_strict_warnings(${name})
endfunction()

# korvanel_folders_without_qt(out)
# The folders of src/ a build without Qt builds, bottom first: those src/layers.txt marks free
# of Qt.
function(korvanel_folders_without_qt out)
    set(layers_file "${PROJECT_SOURCE_DIR}/src/layers.txt")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${layers_file}")
    file(STRINGS "${layers_file}" lines)
    set(folders)
    foreach(line IN LISTS lines)
        if(line MATCHES "^([a-z_]+)[ \t]+(qt-free|qt)([ \t]|$)")
            if(CMAKE_MATCH_2 STREQUAL "qt-free")
                list(APPEND folders ${CMAKE_MATCH_1})
            endif()
        endif()
    endforeach()
    set(${out} ${folders} PARENT_SCOPE)
endfunction()
