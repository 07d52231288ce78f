# Packs every .quorvpreset under PRESET_DIR and the note into the top level of the
# deflated archive OUTPUT. Run as: cmake -DPRESET_DIR=... -DSTAGE_DIR=... -DOUTPUT=... -P this file
file(GLOB_RECURSE preset_files "${PRESET_DIR}/*.quorvpreset")
file(REMOVE_RECURSE "${STAGE_DIR}")
file(MAKE_DIRECTORY "${STAGE_DIR}")
file(COPY ${preset_files} "${PRESET_DIR}/README.txt" DESTINATION "${STAGE_DIR}")

file(GLOB staged RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
list(SORT staged)
file(REMOVE "${OUTPUT}")
# A fixed time stamp keeps the archive the same from build to build.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf "${OUTPUT}" --format=zip "--mtime=2026-01-01 00:00:00 UTC" ${staged}
    WORKING_DIRECTORY "${STAGE_DIR}"
    RESULT_VARIABLE pack_result)
if(NOT pack_result EQUAL 0)
    message(FATAL_ERROR "could not pack ${OUTPUT}")
endif()
