# The Windows program as a user gets it, made by CPack from the install rules (one folder: the
# programs, the DLLs and Qt plugins the window needs, Skins, ZORVEX.CHM) and the licences here:
#
#   quillmere-<version>-windows-x64.zip   CPack's ZIP: the folder, to unpack anywhere and run
#                                         (portable)
#   quillmere-<version>-setup.exe         CPack's NSIS with the installer of windows/: into
#                                         Program Files or a folder the user chooses, with a
#                                         Start-menu entry and an uninstaller registered with
#                                         the system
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

set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VENDOR "Quillmere")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a line of text into large letters made of characters")
set(CPACK_STRIP_FILES ON)
# The zip's name is also its one folder's; the installer's is set in windows/CPackOptions.cmake.
set(CPACK_PACKAGE_FILE_NAME quillmere-${PROJECT_VERSION}-windows-x64)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows/CPackOptions.cmake)
# The installer's script is ours (windows/NSIS.template.in), written in UTF-8: the skins' names
# are Chinese.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS -V2 -INPUTCHARSET UTF8)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/icons/quillmere.ico)
find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(CPACK_GENERATOR ZIP NSIS)
else()
  set(CPACK_GENERATOR ZIP)
  message(WARNING "makensis is missing: the Windows installer cannot be made (Debian: nsis)")
endif()
include(CPack)

# Names as UTF-8 in the zip, whatever the build machine's locale.
add_custom_target(windows_packages
                  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
                          ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
                  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                  COMMENT "Packing the Windows zip and installer with CPack"
                  VERBATIM)
