# Fetches the four Open Sans 3.000 weights the plug-in embeds from a pinned npm
# package and checks every file against its pinned SHA-256. No font file is
# kept in the repository. KLAVOR_FONT_DIR may name a folder that already holds
# the four files (an offline build); they are checked all the same.

set(KLAVOR_OPEN_SANS_PACKAGE "@expo-google-fonts/open-sans@0.2.3"
    CACHE STRING "npm package that ships the Open Sans 3.000 static TTF files")
set(KLAVOR_FONT_DIR "" CACHE PATH "Folder holding the Open Sans TTF files; empty to fetch them with npm")

set(_klavor_open_sans_names
    OpenSans_400Regular.ttf
    OpenSans_500Medium.ttf
    OpenSans_600SemiBold.ttf
    OpenSans_700Bold.ttf)
set(_klavor_open_sans_sha256
    a0707e10e48c02363b3c6b2283b6b4f87c20e6fd24a0c5d33b381455f5b8e69b
    bf3dc3e49f1b9dbee1177e61895e429aaa153bc7793d5bcc342de6ea81c5931d
    89275a1c66640733265b5be89864b6daefef1cc3f275566dd8fd29bd66601a83
    914b98c4be37d22289a09667dc5083f7c625d972fea66a049d73decad7f1df72)

# Sets <result> to the names of the files in <dir> that are missing or differ
# from their pinned checksum.
function(_klavor_check_open_sans dir result)
    set(bad)
    foreach(name hash IN ZIP_LISTS _klavor_open_sans_names _klavor_open_sans_sha256)
        set(actual "")
        if(EXISTS "${dir}/${name}")
            file(SHA256 "${dir}/${name}" actual)
        endif()
        if(NOT actual STREQUAL hash)
            list(APPEND bad "${name} (expected SHA-256 ${hash}, got '${actual}')")
        endif()
    endforeach()
    set(${result} "${bad}" PARENT_SCOPE)
endfunction()

# Sets <out_dir> to a folder of the build tree holding the four checked files.
function(klavor_fetch_open_sans out_dir)
    set(dest "${CMAKE_BINARY_DIR}/fonts")
    set(${out_dir} "${dest}" PARENT_SCOPE)

    set(source_dir "${KLAVOR_FONT_DIR}")
    if(NOT source_dir)
        _klavor_check_open_sans("${dest}" bad)
        if(NOT bad)
            return()
        endif()

        find_program(KLAVOR_NPM npm)
        if(NOT KLAVOR_NPM)
            message(FATAL_ERROR "Open Sans: npm is needed to fetch ${KLAVOR_OPEN_SANS_PACKAGE} "
                "(tools/install-deps.sh installs it), or set KLAVOR_FONT_DIR to a folder with the TTF files")
        endif()
        set(work "${CMAKE_BINARY_DIR}/fonts-download")
        file(REMOVE_RECURSE "${work}")
        file(MAKE_DIRECTORY "${work}")
        message(STATUS "Open Sans: fetching ${KLAVOR_OPEN_SANS_PACKAGE}")
        execute_process(
            COMMAND "${KLAVOR_NPM}" pack --silent --pack-destination "${work}" "${KLAVOR_OPEN_SANS_PACKAGE}"
            WORKING_DIRECTORY "${work}"
            RESULT_VARIABLE rc
            OUTPUT_VARIABLE tarball
            ERROR_VARIABLE npm_error
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT rc EQUAL 0 OR NOT EXISTS "${work}/${tarball}")
            message(FATAL_ERROR "Open Sans: 'npm pack ${KLAVOR_OPEN_SANS_PACKAGE}' failed (${rc}): ${npm_error}")
        endif()
        file(ARCHIVE_EXTRACT INPUT "${work}/${tarball}" DESTINATION "${work}")
        set(source_dir "${work}/package")
    endif()

    _klavor_check_open_sans("${source_dir}" bad)
    if(bad)
        string(REPLACE ";" "\n  " bad "${bad}")
        message(FATAL_ERROR "Open Sans: font files in ${source_dir} do not match their pinned checksums:\n  ${bad}")
    endif()
    file(MAKE_DIRECTORY "${dest}")
    foreach(name IN LISTS _klavor_open_sans_names)
        file(COPY_FILE "${source_dir}/${name}" "${dest}/${name}" ONLY_IF_DIFFERENT)
    endforeach()
endfunction()
