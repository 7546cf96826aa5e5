# crateforge_add_test(<name> SOURCES <files...> LIBS <libs...> LABELS <labels...>
#                     [ENV <VAR=value>...] [TIMEOUT <seconds>] [RUN_SERIAL])
# One Qt Test executable registered with ctest. Every test runs with the offscreen
# platform unless ENV says otherwise; the paths of helper programs reach the tests
# as compile definitions (see tests/tools).
#
# ctest runs it through cf_testrun (tests/tools/testrun.c), which turns "exited 0 with skipped
# rows" into status 77: ctest then reports the whole executable as Skipped, not Passed, even
# when only some of its rows skipped and the others passed; scripts/test.sh lists each
# skipped row with its reason. A failure, crash or sanitizer finding is never turned into a
# skip. A reason that the README's set-up should have removed starts with "[setup]"
# (CF_SKIP_SETUP in tests/tools/testsetup.h); scripts/test.sh fails on such a skip when CI=true.
function(crateforge_add_test name)
    cmake_parse_arguments(T "RUN_SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;DEFINITIONS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test cf_testsupport ${T_LIBS})
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS}
        CF_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CF_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_dependencies(${name} cf_testrun)
    add_test(NAME ${name} COMMAND cf_testrun $<TARGET_FILE:${name}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT ${T_TIMEOUT}
        SKIP_RETURN_CODE 77
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;${T_ENV}")
    if(T_RUN_SERIAL)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()
