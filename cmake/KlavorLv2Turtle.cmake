# Mends the Turtle that JUCE 7.0.5 writes into an LV2 bundle after linking.
#
# Included by the build, it defines klavor_mend_lv2_turtle(<LV2 target>), which
# runs this file as a script after JUCE's own Turtle step. Run as a script
# (cmake -DBUNDLE=<bundle folder> -DCLASS=... -DLICENSE=... -DVERSION=... -P
# KlavorLv2Turtle.cmake) it rewrites the bundle's three files:
#
# dsp.ttl
# - Parameters become control input ports. JUCE declares them as patch:writable
#   properties, which Ardour 7 and 8 show as 0 whatever the plug-in reports
#   (they never read a plug-in's patch:Set) and which carry no toggle or list
#   hints there. Each parameter becomes an lv2:InputPort, lv2:ControlPort after
#   JUCE's ports, in parameter order, with the parameter's ID as its symbol:
#   a bool is lv2:toggled, a choice lv2:integer and lv2:enumeration with its
#   scale points, a float has decimal bounds. The LV2 entry point
#   (plugin/Lv2Entry.cpp) reads these ports.
# - Scale points: JUCE writes a choice parameter's lv2:minimum and lv2:maximum
#   in its plain units (0 to 3 for four choices) but the rdf:value of each
#   scale point normalised (0, 0.333333, 0.666667, 1), and a host sends the
#   plain value of the point a user picks. Each point gets the plain value of
#   its choice: minimum + i x (maximum - minimum) / (points - 1).
# - The atom ports no longer claim patch:Message support: nothing is a property.
# - Class: JUCE classes every effect as a plain lv2:Plugin, which hosts list
#   under no category; the plug-in gets the class given as CLASS as well.
# - doap:Project: the plug-in names its maintainer and release with
#   doap:maintainer and doap:release, as LV2 asks, whose domain is doap:Project;
#   the schemas do not make lv2:Plugin one, so the plug-in says it is.
# - doap:license is LICENSE; the empty foaf:mbox <> goes (a relative URI that
#   resolves to the Turtle file itself, which hosts show as the e-mail address).
# - lv2:minorVersion: JUCE writes the product's minor version, 0 for 1.0.0,
#   which LV2 reads as unstable (odd or 0). It becomes 2 x (100 x major +
#   minor): even, never 0, and growing with every release; microVersion stays.
# manifest.ttl
# - The key of JUCE's program presets (<URI:Program>) is declared a property.
# ui.ttl
# - ui:noUserResize is a feature, not extension data, and opts:interface is
#   extension data, not a feature: each is dropped from the list it is wrongly in.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    # klavor_mend_lv2_turtle(<LV2 target> CLASS <class, e.g. lv2:DistortionPlugin> LICENSE <URI> VERSION <x.y.z>)
    function(klavor_mend_lv2_turtle target)
        cmake_parse_arguments(ARG "" "CLASS;LICENSE;VERSION" "" ${ARGN})
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} "-DBUNDLE=$<TARGET_FILE_DIR:${target}>" "-DCLASS=${ARG_CLASS}"
                "-DLICENSE=${ARG_LICENSE}" "-DVERSION=${ARG_VERSION}" -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
            VERBATIM)
        # A change of this script links the target again, so the bundle is mended anew.
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    endfunction()
    return()
endif()

# The number in "<key> <number>" within a statement; an integer, or the script stops.
function(_klavor_ttl_integer statement key out)
    if(NOT statement MATCHES "${key} (-?[0-9]+)(\\.0*)?[ \t\n;]")
        message(FATAL_ERROR "LV2 Turtle: no integer ${key} in:\n${statement}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The number in "<key> <number>" as a decimal (1 becomes 1.0), as lilv reads a float.
function(_klavor_ttl_decimal statement key out)
    if(NOT statement MATCHES "${key} (-?[0-9]+)(\\.[0-9]+)?[ \t\n;]")
        message(FATAL_ERROR "LV2 Turtle: no number ${key} in:\n${statement}")
    endif()
    if(CMAKE_MATCH_2)
        set(${out} "${CMAKE_MATCH_1}${CMAKE_MATCH_2}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_MATCH_1}.0" PARENT_SCOPE)
    endif()
endfunction()

# The scale points "[...], [...]" of a parameter statement, with their values made plain.
function(_klavor_plain_scale_points statement minimum out)
    if(NOT statement MATCHES "lv2:scalePoint (.*\\])[ \t\n]*\\.[ \t\n]*$")
        message(FATAL_ERROR "LV2 Turtle: no scale points in:\n${statement}")
    endif()
    set(rest "${CMAKE_MATCH_1}")

    string(REGEX MATCHALL "rdf:value [^ ;\n]+" values "${rest}")
    list(LENGTH values count)
    math(EXPR steps "${count} - 1")

    set(result "")
    foreach(i RANGE ${steps})
        string(FIND "${rest}" "rdf:value " at)
        string(SUBSTRING "${rest}" 0 ${at} before)
        math(EXPR after "${at} + 10")
        string(SUBSTRING "${rest}" ${after} -1 rest)
        string(REGEX REPLACE "^[^ ;\n]+" "" rest "${rest}")
        math(EXPR plain "${minimum} + ${i}")
        string(APPEND result "${before}rdf:value ${plain}")
    endforeach()
    # One level deeper, inside the port's brackets.
    string(REPLACE "\n\t" "\n\t\t" result "${result}${rest}")
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The control port of one "plug:<id> a lv2:Parameter ..." statement, without its index.
function(_klavor_parameter_port statement out)
    if(NOT statement MATCHES "^plug:([A-Za-z_][A-Za-z0-9_]*)\n")
        message(FATAL_ERROR "LV2 Turtle: a parameter without a symbol:\n${statement}")
    endif()
    set(symbol "${CMAKE_MATCH_1}")
    if(NOT statement MATCHES "rdfs:label (\"[^\"]*\")")
        message(FATAL_ERROR "LV2 Turtle: a parameter without a label:\n${statement}")
    endif()
    set(port "\t\tlv2:symbol \"${symbol}\" ;\n\t\tlv2:name ${CMAKE_MATCH_1} ;\n")

    if(statement MATCHES "lv2:scalePoint")
        # A bool (toggled) or a choice: integers from minimum to maximum, one point each.
        _klavor_ttl_integer("${statement}" "lv2:default" default)
        _klavor_ttl_integer("${statement}" "lv2:minimum" minimum)
        _klavor_ttl_integer("${statement}" "lv2:maximum" maximum)
        _klavor_plain_scale_points("${statement}" ${minimum} points)
        string(REGEX MATCHALL "rdf:value " values "${points}")
        list(LENGTH values count)
        math(EXPR span "${maximum} - ${minimum} + 1")
        if(count LESS 2 OR NOT span EQUAL count)
            message(FATAL_ERROR "LV2 Turtle: ${count} scale points do not step through ${minimum} to ${maximum}:\n${statement}")
        endif()
        if(statement MATCHES "lv2:toggled")
            set(properties "lv2:toggled")
        else()
            set(properties "lv2:integer , lv2:enumeration")
        endif()
        string(APPEND port "\t\tlv2:default ${default} ;\n\t\tlv2:minimum ${minimum} ;\n\t\tlv2:maximum ${maximum} ;\n"
            "\t\tlv2:portProperty ${properties} ;\n\t\tlv2:scalePoint ${points} ;\n")
    else()
        _klavor_ttl_decimal("${statement}" "lv2:default" default)
        _klavor_ttl_decimal("${statement}" "lv2:minimum" minimum)
        _klavor_ttl_decimal("${statement}" "lv2:maximum" maximum)
        string(APPEND port "\t\tlv2:default ${default} ;\n\t\tlv2:minimum ${minimum} ;\n\t\tlv2:maximum ${maximum} ;\n")
    endif()
    set(${out} "${port}" PARENT_SCOPE)
endfunction()

function(_klavor_mend_dsp file)
    file(READ "${file}" text)

    if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)")
        message(FATAL_ERROR "LV2 Turtle: VERSION '${VERSION}' is no x.y.z")
    endif()
    math(EXPR minor_version "2 * (100 * ${CMAKE_MATCH_1} + ${CMAKE_MATCH_2})")

    # The parameters' ports, each with a place for its index.
    set(ports "")
    set(count 0)
    set(mended "")
    # JUCE ends every statement with a blank line.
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

        if(statement MATCHES "^plug:[^\n]*\n\ta lv2:Parameter ;")
            _klavor_parameter_port("${statement}" port)
            string(APPEND ports "\t] , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index <klavor-index> ;\n${port}")
            math(EXPR count "${count} + 1")
            continue()
        endif()

        if(statement MATCHES "^<[^>]+>\n" AND statement MATCHES "\ta lv2:Plugin ;\n")
            if(count EQUAL 0)
                message(FATAL_ERROR "LV2 Turtle: no parameters before the plug-in in ${file}")
            endif()
            string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , ${CLASS} , doap:Project ;\n\tdoap:license <${LICENSE}> ;\n"
                statement "${statement}")
            string(REPLACE "\t\tfoaf:mbox <> ;\n" "" statement "${statement}")
            string(REGEX REPLACE "lv2:minorVersion [0-9]+ ;" "lv2:minorVersion ${minor_version} ;"
                statement "${statement}")
            # The parameters as properties, and the atom ports' claim to carry them.
            string(REGEX REPLACE "\tpatch:(writable|readable)\n(\t\tplug:[A-Za-z0-9_]+ [,;]\n)+" ""
                statement "${statement}")
            string(REPLACE "\t\tatom:supports\n\t\t\tpatch:Message ,\n\t\t\ttime:Position ;\n"
                "\t\tatom:supports\n\t\t\ttime:Position ;\n" statement "${statement}")
            string(REPLACE "\t\tatom:supports\n\t\t\tpatch:Message ;\n" "" statement "${statement}")
            if(statement MATCHES "patch:")
                message(FATAL_ERROR "LV2 Turtle: the plug-in still names patch: terms:\n${statement}")
            endif()

            # The control ports after JUCE's last port, in parameter order.
            string(REGEX MATCHALL "lv2:index [0-9]+" indices "${statement}")
            set(next 0)
            foreach(index IN LISTS indices)
                string(REPLACE "lv2:index " "" index "${index}")
                if(index GREATER_EQUAL next)
                    math(EXPR next "${index} + 1")
                endif()
            endforeach()
            foreach(i RANGE 1 ${count})
                string(FIND "${ports}" "<klavor-index>" at)
                string(SUBSTRING "${ports}" 0 ${at} before)
                math(EXPR after "${at} + 14")
                string(SUBSTRING "${ports}" ${after} -1 after)
                set(ports "${before}${next}${after}")
                math(EXPR next "${next} + 1")
            endforeach()

            string(FIND "${statement}" "\t] ;\n\topts:supportedOption" end)
            if(end EQUAL -1)
                message(FATAL_ERROR "LV2 Turtle: no end of the port list in:\n${statement}")
            endif()
            string(SUBSTRING "${statement}" 0 ${end} before)
            string(SUBSTRING "${statement}" ${end} -1 after)
            set(statement "${before}${ports}${after}")
            set(plugin_mended TRUE)
        endif()
        string(APPEND mended "${statement}")
    endwhile()

    if(NOT plugin_mended)
        message(FATAL_ERROR "LV2 Turtle: no plug-in statement in ${file}")
    endif()
    file(WRITE "${file}" "${mended}")
endfunction()

function(_klavor_mend_manifest file)
    file(READ "${file}" text)
    if(NOT text MATCHES "state:state \\[ <([^>]+:Program)> ")
        message(FATAL_ERROR "LV2 Turtle: no program presets in ${file}")
    endif()
    set(key "${CMAKE_MATCH_1}")
    string(REPLACE "@prefix xsd:" "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n@prefix xsd:"
        text "${text}")
    string(APPEND text "<${key}>\n\ta rdf:Property ;\n\trdfs:label \"program\" ;\n"
        "\trdfs:comment \"The index of the program a preset selects.\" ;\n\trdfs:range xsd:int .\n")
    file(WRITE "${file}" "${text}")
endfunction()

function(_klavor_mend_ui file)
    file(READ "${file}" text)
    string(REPLACE "\t\tui:noUserResize ,\n" "" text "${text}")
    string(REPLACE "\t\topts:interface ,\n\t\topts:options ;" "\t\topts:options ;" text "${text}")
    if(text MATCHES "noUserResize" OR NOT text MATCHES "\t\topts:options ;")
        message(FATAL_ERROR "LV2 Turtle: ${file} is not as JUCE 7.0.5 writes it")
    endif()
    file(WRITE "${file}" "${text}")
endfunction()

foreach(setting BUNDLE CLASS LICENSE VERSION)
    if(NOT ${setting})
        message(FATAL_ERROR "LV2 Turtle: ${setting} not given")
    endif()
endforeach()

_klavor_mend_dsp("${BUNDLE}/dsp.ttl")
_klavor_mend_manifest("${BUNDLE}/manifest.ttl")
_klavor_mend_ui("${BUNDLE}/ui.ttl")
