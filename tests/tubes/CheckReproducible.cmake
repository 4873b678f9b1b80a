# Makes the tube tables again on one thread and compares them with the
# build's block: the generator must give the same bytes on every run.
execute_process(COMMAND "${GENERATOR}" --output "${OUTPUT}" --threads 1 RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${BLOCK}" "${OUTPUT}" RESULT_VARIABLE different)
file(REMOVE "${OUTPUT}")
if(different)
    message(FATAL_ERROR "a second run of the generator wrote a different block")
endif()
