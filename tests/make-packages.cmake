# Makes both packages into DIRECTORY/out, afresh, so that nothing from an
# earlier run is left there to be checked.
file(REMOVE_RECURSE "${DIRECTORY}")
execute_process(
    COMMAND "${CPACK}" --config "${CONFIG}" -G "TGZ;ZIP" -B "${DIRECTORY}" -D "CPACK_OUTPUT_FILE_PREFIX=${DIRECTORY}/out"
    COMMAND_ERROR_IS_FATAL ANY)
