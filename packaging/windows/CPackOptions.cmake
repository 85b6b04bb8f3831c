# What differs between the Windows packages, read by CPack for each generator: the installer is
# named for what it does, and the zip for the system it is for.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "quillmere-${CPACK_PACKAGE_VERSION}-setup")
endif()
