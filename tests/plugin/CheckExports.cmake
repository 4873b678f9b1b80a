# A plug-in binary exports its entry points and nothing else: every other
# symbol a host could bind to instead of its own (JUCE's copies of lilv and
# serd above all, which hosts on lilv link too).
# cmake -DBINARY=<file> -DEXPECTED=<name;name...> -P CheckExports.cmake
execute_process(COMMAND nm -D --defined-only "${BINARY}" RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${BINARY}: ${result}")
endif()
message("${listing}")

string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT names STREQUAL expected)
    message(FATAL_ERROR "${BINARY} exports\n  ${names}\nnot only\n  ${expected}")
endif()
