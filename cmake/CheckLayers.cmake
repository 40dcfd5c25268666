# Layering check: every quoted #include must point into a unit its file's unit may use.
# Run as: cmake -DROOT=<source dir> -P CheckLayers.cmake   (fails listing the offending includes)
#
# A file's unit is the first rule below whose pattern matches its path from ROOT; an included
# header's unit is found the same way after resolving it (against src/, the including folder,
# tests/, sim/, cli/ or tools/). The core folders form one layer; files/ is its base and link/
# with platform/ sit just above it.
cmake_minimum_required(VERSION 3.25)

set(unit_rules
    # pattern                                                    unit
    "^src/[a-z_]+/[a-z_]*_window[a-z_]*\\.(h|cpp)$"              gui
    "^src/files/"                                                base
    "^src/(link|platform)/"                                      link
    "^src/(station|config|calibration|maintenance|teds|transfer|monitor)/" core
    "^src/(widgets|app)/"                                        gui
    "^generated/(gadget_numbers|state_icons)\\.h$"               gui
    "^sim/"                                                      sim
    "^cli/"                                                      cli
    "^tests/support/gui_"                                        guitest
    "^tests/support/"                                            support
    "^tests/(app|widgets|assets)/"                               guitest
    "^tests/fuzz/(gif|button_file)_fuzz\\.cpp$"                  guitest
    "^tests/.*(window|gui)[a-z_]*\\.(h|cpp)$"                    guitest
    "^tests/"                                                    test
    "^tools/"                                                    tool
    "^bench/"                                                    tool)

# Which units a unit may include (itself always).
set(may_base)
set(may_link base)
set(may_core base link)
set(may_gui base link core)
set(may_sim base link core)
set(may_cli base link core)
set(may_support base link core)
set(may_test base link core sim cli support)
set(may_guitest base link core gui sim cli support test tool)
set(may_tool base link core gui sim cli)

# Units that hold no widget: their angle includes may not reach into Qt's GUI modules either.
set(headless base link core sim cli support test)

function(unit_of path out)
    list(LENGTH unit_rules n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET unit_rules ${i} pattern)
        list(GET unit_rules ${j} unit)
        if(path MATCHES "${pattern}")
            set(${out} ${unit} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

# The path from ROOT of a quoted include, as the build's include directories find it.
function(resolve include from_dir out)
    foreach(base "${from_dir}" src . tests tools/assetc)
        get_filename_component(candidate "${ROOT}/${base}/${include}" ABSOLUTE)
        if(EXISTS "${candidate}")
            file(RELATIVE_PATH rel "${ROOT}" "${candidate}")
            set(${out} "${rel}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(include MATCHES "^(gadget_numbers|state_icons)\\.h$")
        set(${out} "generated/${include}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${ROOT}
    ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/sim/*.cpp ${ROOT}/sim/*.h
    ${ROOT}/cli/*.cpp ${ROOT}/cli/*.h ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h
    ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h)

set(faults "")
foreach(file IN LISTS files)
    unit_of("${file}" unit)
    if(unit STREQUAL "")
        string(APPEND faults "  ${file}: in no unit of the layering table\n")
        continue()
    endif()
    get_filename_component(dir "${file}" DIRECTORY)
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(Qt(Gui|Widgets)/[^>]*)>")
            if(unit IN_LIST headless)
                string(APPEND faults
                    "  ${file} (${unit}): #include <${CMAKE_MATCH_1}> (a Qt GUI module)\n")
            endif()
            continue()
        endif()
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            continue()
        endif()
        set(include "${CMAKE_MATCH_1}")
        resolve("${include}" "${dir}" target)
        if(target STREQUAL "")
            string(APPEND faults "  ${file} (${unit}): #include \"${include}\" not found\n")
            continue()
        endif()
        unit_of("${target}" target_unit)
        if(target_unit STREQUAL unit OR target_unit IN_LIST may_${unit})
            continue()
        endif()
        string(APPEND faults
            "  ${file} (${unit}): #include \"${include}\" (${target_unit}) not allowed\n")
    endforeach()
endforeach()

if(NOT faults STREQUAL "")
    message(FATAL_ERROR "layering check failed:\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "layering check: ${count} files clean")
