# The zip for Windows users, vistrel-<version>-windows-x64.zip: `cpack` in build-windows. The
# program and the PNG tool side by side; the program finds its help page in Help\ beside it, as unpacked.
install(TARGETS vistrel vistrel-render RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/help/Index.htm DESTINATION Help)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# The text's face travels inside both programs: its licence goes with them.
install(FILES ${PROJECT_SOURCE_DIR}/resources/fonts/OFL.txt DESTINATION . RENAME FONT-LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/windows/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vistrel-${PROJECT_VERSION}-windows-x64)
# Unpacked, the files stand in a folder of the zip's name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
