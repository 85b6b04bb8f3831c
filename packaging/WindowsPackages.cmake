# The Windows program as a user gets it, from the install rules (one folder: the programs, the DLLs
# and Qt plugins the window needs, Skins, ZORVEX.CHM) and the licences here:
#
#   quillmere-<version>-windows-x64.zip   the folder, to unpack anywhere and run (portable)
#   quillmere-<version>-setup.exe         an NSIS installer into Program Files, with a Start-menu
#                                         entry and an uninstaller registered with the system
#
# Both come from `cmake --build <dir> --target windows_packages`, in the build folder.

# The program's licence and notices, and the licence of each library built into a program or
# shipped beside it, as Debian gives them for the same sources (their packages' copyright files).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES NOTICES DESTINATION . RENAME NOTICES.txt)
set(bundled
    freetype:libfreetype6 curl:libcurl4 zlib:zlib1g libunistring:libunistring2
    gcc-runtime:gcc-mingw-w64-base mingw-w64-runtime:mingw-w64-common)
if(QUILLMERE_GUI)
  list(APPEND bundled qt6-base:libqt6core6)
endif()
foreach(entry IN LISTS bundled)
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 name)
  list(GET entry 1 package)
  find_file(licence_${name} copyright PATHS /usr/share/doc/${package} NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  install(FILES ${licence_${name}} DESTINATION licences RENAME ${name}.txt)
endforeach()

find_program(MAKENSIS makensis)
set(package_name quillmere-${PROJECT_VERSION})
set(package_stage ${CMAKE_BINARY_DIR}/package/${package_name})
set(package_zip ${CMAKE_BINARY_DIR}/${package_name}-windows-x64.zip)
set(package_setup ${CMAKE_BINARY_DIR}/${package_name}-setup.exe)
set(package_commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${package_stage} --strip
    COMMAND ${CMAKE_COMMAND} -E rm -f ${package_zip}
    # Names as UTF-8, marked so, whatever the build machine's locale: the skins' are Chinese.
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
            ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
            ${CMAKE_COMMAND} -E tar cf ${package_zip} --format=zip ${package_name})
if(MAKENSIS)
  list(APPEND package_commands
       COMMAND ${CMAKE_COMMAND} -DSTAGE=${package_stage}
               -DOUTPUT=${CMAKE_BINARY_DIR}/package/files.nsh
               -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/ListFiles.cmake
       COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
               -DSTAGE=${package_stage} -DFILES=${CMAKE_BINARY_DIR}/package/files.nsh
               -DOUTFILE=${package_setup} -DICON=${PROJECT_SOURCE_DIR}/app/icons/quillmere.ico
               ${CMAKE_CURRENT_SOURCE_DIR}/windows/quillmere.nsi)
else()
  message(WARNING "makensis is missing: the Windows installer cannot be made (Debian: nsis)")
endif()
add_custom_target(windows_packages ${package_commands}
                  COMMENT "Packing ${package_name}-windows-x64.zip and ${package_name}-setup.exe"
                  VERBATIM)
