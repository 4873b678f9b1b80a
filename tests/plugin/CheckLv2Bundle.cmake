# The LV2 bundle's Turtle checked by the LV2 community's tools, each when it
# is installed (the test is skipped when neither is):
# - sord_validate (package sordi) with the LV2 schemas (package lv2-dev),
#   among them the core and the RDF, RDFS, OWL and DOAP ones it checks domains
#   and ranges with: no error at all;
# - lv2lint (not packaged in Debian; built from its release): no FAIL. Its UI
#   checks open the editor, so it runs on a virtual display.
# cmake -DBUNDLE=<bundle folder> -DURI=<plug-in URI> -DSCHEMAS=<folder of the *.lv2 schemas> -P CheckLv2Bundle.cmake
find_program(SORD_VALIDATE sord_validate)
find_program(LV2LINT lv2lint)
if(NOT SORD_VALIDATE AND NOT LV2LINT)
    message("SKIPPED: neither sord_validate (package sordi) nor lv2lint is installed")
    return()
endif()

file(GLOB bundle_files "${BUNDLE}/*.ttl")

if(SORD_VALIDATE)
    # The LV2 schema bundles only: a plug-in installed beside them would be
    # checked too.
    file(GLOB manifests "${SCHEMAS}/*.lv2/manifest.ttl")
    set(schema_files "")
    foreach(manifest IN LISTS manifests)
        file(READ "${manifest}" text)
        if(NOT text MATCHES "lv2:Plugin")
            get_filename_component(folder "${manifest}" DIRECTORY)
            file(GLOB files "${folder}/*.ttl")
            list(APPEND schema_files ${files})
        endif()
    endforeach()
    # Without a schema, sord_validate cannot check what it defines, and says nothing.
    foreach(schema core.lv2/lv2core.ttl schemas.lv2/rdfs.ttl schemas.lv2/owl.ttl schemas.lv2/doap.ttl)
        list(FIND schema_files "${SCHEMAS}/${schema}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "no LV2 schema ${schema} in ${SCHEMAS} (package lv2-dev)")
        endif()
    endforeach()
    execute_process(COMMAND "${SORD_VALIDATE}" ${schema_files} ${bundle_files}
        OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
    message("sord_validate:\n${output}")
    if(NOT output MATCHES "Found 0 errors among [0-9]+ files" OR NOT result EQUAL 0 OR output MATCHES "error:")
        message(FATAL_ERROR "sord_validate found faults in the bundle (${result})")
    endif()
else()
    message("sord_validate is not installed (package sordi): not run")
endif()

if(LV2LINT)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    execute_process(COMMAND "${XVFB_RUN}" -a "${LV2LINT}" -I "${BUNDLE}/" "${URI}"
        OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
    message("lv2lint:\n${output}")
    if(output MATCHES "\\[FAIL\\]" OR NOT output MATCHES "${URI}")
        message(FATAL_ERROR "lv2lint failed the bundle (${result})")
    endif()
else()
    message("lv2lint is not installed: not run")
endif()
