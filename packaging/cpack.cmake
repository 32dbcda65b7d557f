# The Debian package: `cpack` in the build folder (or scripts/package-check) writes
# tarvex_<version>_<arch>.deb. Dependencies come from dpkg-shlibdeps over the installed files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvex team")
set(CPACK_PACKAGE_CONTACT "Tarvex team <tarvex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manager for lines of data-collection terminals")
# The long description below the summary; CPack indents it and turns the empty line into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tarvex Comm Manager reaches one line of data-collection terminals at a
time (direct serial line, Hayes modem or TCP/IP; up to 32 terminals),
lists every terminal with its files beside a local folder, copies and
deletes files, polls the transaction records the terminals collected,
runs programs, resets terminals and sets their clocks, and opens
model-specific tools.

The package holds the desktop program (TarvexApp), the command line
for scripted and timed polling (tarvex), the terminal-line simulator
(tarvex-sim), the Vorna data-file converter (vorna2txt), and the
terminal link library with its C header and reference pages.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries of the program folder are the package's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/bin/ToolBox)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)

# Debian's documentation files: the copyright notice and the changelog, compressed as policy asks.
set(doc_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES debian/copyright ${doc_dir}/changelog.gz DESTINATION share/doc/tarvex)

include(CPack)
