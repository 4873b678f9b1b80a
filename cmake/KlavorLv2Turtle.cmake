# Mends the Turtle that JUCE 7.0.5 writes into an LV2 bundle after linking.
#
# Included by the build, it defines klavor_mend_lv2_turtle(<LV2 target>), which
# runs this file as a script after JUCE's own Turtle step. Run as a script
# (cmake -DTTL=<dsp.ttl> -P KlavorLv2Turtle.cmake) it rewrites dsp.ttl:
#
# - Scale points: JUCE writes a choice parameter's lv2:minimum and lv2:maximum
#   in its plain units (0 to 3 for four choices) but the rdf:value of each
#   scale point normalised (0, 0.333333, 0.666667, 1), and a host sends the
#   plain value of the point a user picks. Each point gets the plain value of
#   its choice: minimum + i x (maximum - minimum) / (points - 1).
# - Class: JUCE classes every effect as a plain lv2:Plugin, which hosts list
#   under no category; the plug-in gets the class given as CLASS as well.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    # klavor_mend_lv2_turtle(<LV2 target> CLASS <class, e.g. lv2:DistortionPlugin>)
    function(klavor_mend_lv2_turtle target)
        cmake_parse_arguments(ARG "" "CLASS" "" ${ARGN})
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} "-DTTL=$<TARGET_FILE_DIR:${target}>/dsp.ttl" "-DCLASS=${ARG_CLASS}"
                -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
            VERBATIM)
    endfunction()
    return()
endif()

# The number in "<key> <number>" within a statement; an integer, or the script stops.
function(_klavor_ttl_integer statement key out)
    if(NOT statement MATCHES "${key} (-?[0-9]+)(\\.0*)?[ \t\n;]")
        message(FATAL_ERROR "LV2 Turtle: no integer ${key} in a statement with scale points:\n${statement}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# One statement "plug:<id> a lv2:Parameter ... lv2:scalePoint [...], [...] ." with its points' values made plain.
function(_klavor_plain_scale_points statement out)
    _klavor_ttl_integer("${statement}" "lv2:minimum" minimum)
    _klavor_ttl_integer("${statement}" "lv2:maximum" maximum)

    string(REGEX MATCHALL "rdf:value [^ ;\n]+" values "${statement}")
    list(LENGTH values count)
    math(EXPR steps "${count} - 1")
    math(EXPR span "${maximum} - ${minimum}")
    if(count LESS 2 OR NOT span EQUAL steps)
        message(FATAL_ERROR "LV2 Turtle: ${count} scale points do not step through ${minimum} to ${maximum}:\n${statement}")
    endif()

    set(result "")
    set(rest "${statement}")
    foreach(i RANGE ${steps})
        string(FIND "${rest}" "rdf:value " at)
        string(SUBSTRING "${rest}" 0 ${at} before)
        math(EXPR after "${at} + 10")
        string(SUBSTRING "${rest}" ${after} -1 rest)
        string(REGEX REPLACE "^[^ ;\n]+" "" rest "${rest}")
        math(EXPR plain "${minimum} + ${i}")
        string(APPEND result "${before}rdf:value ${plain}")
    endforeach()
    set(${out} "${result}${rest}" PARENT_SCOPE)
endfunction()

file(READ "${TTL}" text)

# JUCE ends every statement with a blank line.
set(mended "")
set(rest "${text}")
while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n\n" end)
    if(end EQUAL -1)
        set(statement "${rest}")
        set(rest "")
    else()
        math(EXPR length "${end} + 2")
        string(SUBSTRING "${rest}" 0 ${length} statement)
        string(SUBSTRING "${rest}" ${length} -1 rest)
    endif()

    if(statement MATCHES "a lv2:Parameter" AND statement MATCHES "lv2:scalePoint")
        _klavor_plain_scale_points("${statement}" statement)
    elseif(CLASS AND statement MATCHES "^<[^>]+>\n" AND statement MATCHES "\ta lv2:Plugin ;\n")
        string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , ${CLASS} ;\n" statement "${statement}")
        set(classed TRUE)
    endif()
    string(APPEND mended "${statement}")
endwhile()

if(CLASS AND NOT classed)
    message(FATAL_ERROR "LV2 Turtle: no plug-in statement to class as ${CLASS} in ${TTL}")
endif()

file(WRITE "${TTL}" "${mended}")
