# boxpilot_add_fuzzer(NAME SOURCES src... LIBS lib... CORPUS dir)
#
# Each target defines LLVMFuzzerTestOneInput. With BOXPILOT_FUZZ (clang) it becomes a libFuzzer
# binary; in every build it is also linked with a replay driver that feeds each file of the seed
# corpus once, registered with ctest, so the corpora keep running in the normal test suite.
if(BOXPILOT_FUZZ)
    # Coverage feedback and sanitizers for all code the fuzzers reach, not only their own files.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

function(boxpilot_add_fuzzer NAME)
    cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(BOXPILOT_TESTS)
        add_executable(${NAME}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
        target_link_libraries(${NAME}_replay PRIVATE ${F_LIBS} boxpilot_warnings)
        set_target_properties(${NAME}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        add_test(NAME fuzz_replay.${NAME} COMMAND ${NAME}_replay ${F_CORPUS})
    endif()
    if(BOXPILOT_FUZZ)
        add_executable(${NAME} ${F_SOURCES})
        target_compile_options(${NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${NAME} PRIVATE ${F_LIBS})
        set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endif()
endfunction()
