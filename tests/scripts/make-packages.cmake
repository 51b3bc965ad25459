# Makes the tree's packages (the tarball, and the zip where the tree builds
# the Windows program) into DIRECTORY/out, afresh, so that nothing from an
# earlier run is left there to be checked.
file(REMOVE_RECURSE "${DIRECTORY}")
execute_process(
    COMMAND "${CPACK}" --config "${CONFIG}" -B "${DIRECTORY}" -D "CPACK_OUTPUT_FILE_PREFIX=${DIRECTORY}/out"
    COMMAND_ERROR_IS_FATAL ANY)
