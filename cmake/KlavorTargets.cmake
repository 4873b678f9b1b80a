# Build flags shared by every target of the project's own code.

if(CMAKE_CXX_COMPILER_LAUNCHER STREQUAL "")
    unset(CMAKE_CXX_COMPILER_LAUNCHER)
endif()
find_program(KLAVOR_CCACHE ccache)
if(KLAVOR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${KLAVOR_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${KLAVOR_CCACHE}")
endif()

if(KLAVOR_SANITIZE)
    add_compile_options(-fsanitize=${KLAVOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KLAVOR_SANITIZE})
endif()

# JUCE's headers are third-party code: seen as system headers so that the
# warning flags below judge only the project's own sources.
add_library(klavor_warnings INTERFACE)
target_compile_options(klavor_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>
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
target_link_libraries(klavor_juce_config INTERFACE juce::juce_recommended_config_flags)

# A static library holding one compiled copy of the given JUCE modules, built
# without the project's warning flags; it hands the modules' include paths and
# definitions to its users.
function(klavor_add_juce_runtime target)
    add_library(${target} STATIC)
    target_link_libraries(${target} PRIVATE ${ARGN} PUBLIC klavor_juce_config)
    target_include_directories(${target} SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

# A static library of the project's own sources, on top of a JUCE runtime.
function(klavor_add_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE klavor_warnings PUBLIC ${ARG_LINK})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/KlavorEmbed.cmake")
