# Run by cpack once it has staged an archive's files, before it makes the
# archive (CPACK_PRE_BUILD_SCRIPTS): the staged folders get the modes that
# the install asks for. The install makes them with mkdir, which takes the
# umask off, so a builder with umask 077 would otherwise package drwx------
# folders, and bytes of its own.
file(CHMOD_RECURSE "${CPACK_TOPLEVEL_DIRECTORY}" DIRECTORY_PERMISSIONS ${CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
