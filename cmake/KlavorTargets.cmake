# Build flags shared by every target of the project's own code.

if(CMAKE_CXX_COMPILER_LAUNCHER STREQUAL "")
    unset(CMAKE_CXX_COMPILER_LAUNCHER)
endif()
find_program(KLAVOR_CCACHE ccache)
if(KLAVOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${KLAVOR_CCACHE}")
    # ccache takes a source compiled with a precompiled header (below) only
    # when it may take the header's macros and times as they are.
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "${KLAVOR_CCACHE}")
endif()

if(KLAVOR_SANITIZE)
    add_compile_options(-fsanitize=${KLAVOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KLAVOR_SANITIZE})
endif()

# Symbols stay inside the binary that links them, as JUCE builds a plug-in:
# the libraries below go into the plug-in's binaries as well as the tests.
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# JUCE's headers are third-party code: seen as system headers so that the
# warning flags below judge only the project's own sources.
add_library(klavor_warnings INTERFACE)
target_compile_options(klavor_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>
    # Four-double vectors pass through inlined helpers only: no ABI between
    # objects built with and without AVX depends on them.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>
    $<$<BOOL:${KLAVOR_WERROR}>:-Werror>)
target_include_directories(klavor_warnings SYSTEM INTERFACE "${JUCE_MODULES_DIR}")

# Common JUCE configuration for the project's static libraries.
add_library(klavor_juce_config INTERFACE)
target_compile_definitions(klavor_juce_config INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)
# Optimisation comes from the build type's flags alone (JUCE's recommended
# flags repeat CMake's, but would pin a Debug build to -O0, which makes the
# sanitized tests and fuzzers several times slower).

# Every JUCE module the project uses, compiled once per configuration into one
# static library shared by the plug-in's formats, the project's libraries, the
# tests, the tools and the benchmarks. It can also host VST3 and LV2 plug-ins
# (tests and a benchmark load the built binaries through it; the VST3 SDK's
# definitions come with the VST3 hosting; the sanitizer configurations, which
# load no LV2 through it, leave that out) and run modal loops (tests wait on
# the message loop). Built without the project's warning flags; it hands the
# modules' include paths and definitions to its users. The plug-in's own
# settings (JucePlugin_*) stay with the format wrappers, which need them; the
# module code reads only the product's name.
add_library(klavor_juce STATIC)
target_link_libraries(klavor_juce
    PRIVATE juce::juce_audio_utils
    PUBLIC klavor_juce_config juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(klavor_juce PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=$<BOOL:${KLAVOR_LV2_HOSTING}>
    JUCE_MODAL_LOOPS_PERMITTED=1)
target_include_directories(klavor_juce SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(klavor_juce INTERFACE
    $<FILTER:$<TARGET_PROPERTY:klavor_juce,COMPILE_DEFINITIONS>,EXCLUDE,^JucePlugin_>)

# JUCE's headers, precompiled: parsing them is most of what compiling one of
# the project's sources costs (five of six seconds for a small one). They are
# precompiled once per configuration for static libraries and once for
# programs, which differ in -fPIC and -fPIE (a header precompiled for one is
# refused by the other), and the project's libraries and programs that use
# JUCE reuse them. The signal-processing library does not: it includes only
# juce_core and juce_events, and stays so.
foreach(donor klavor_pch_library klavor_pch_program)
    if(donor STREQUAL "klavor_pch_library")
        add_library(${donor} STATIC "${CMAKE_CURRENT_LIST_DIR}/pch/Empty.cpp")
    else()
        add_executable(${donor} "${CMAKE_CURRENT_LIST_DIR}/pch/Main.cpp")
    endif()
    target_link_libraries(${donor} PRIVATE klavor_juce klavor_warnings)
    target_precompile_headers(${donor} PRIVATE <juce_audio_utils/juce_audio_utils.h>)
endforeach()

function(klavor_precompile_juce target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} REUSE_FROM klavor_pch_program)
    else()
        target_precompile_headers(${target} REUSE_FROM klavor_pch_library)
    endif()
endfunction()

# The build-time generators (tube tables, artwork, glyph tables, factory
# presets, user manual) write the same files in every configuration. A
# sanitizer configuration runs those of the release build, named here, instead
# of building and running instrumented copies of its own.
set(KLAVOR_TOOLS_DIR "" CACHE PATH "Build folder of this project whose build-time generators this build runs")

# Declares the generator <target> of the build folder KLAVOR_TOOLS_DIR, at the
# place of the calling folder there; true in <built_here> when there is no
# such folder and the caller builds its own.
function(klavor_use_tools_generator target built_here)
    if(NOT KLAVOR_TOOLS_DIR)
        set(${built_here} TRUE PARENT_SCOPE)
        return()
    endif()
    file(RELATIVE_PATH folder "${CMAKE_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    add_executable(${target} IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${KLAVOR_TOOLS_DIR}/${folder}/${target}")
    set(${built_here} FALSE PARENT_SCOPE)
endfunction()

# A static library of the project's own sources, on top of a JUCE runtime.
function(klavor_add_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE klavor_warnings PUBLIC ${ARG_LINK})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/KlavorEmbed.cmake")
