# Installation and the Debian package (cpack -G DEB in the build folder, or scripts/dev package).
#
#   bin/kalomedrix, bin/kmx, bin/kmx-devsim
#   libexec/kalomedrix/kmx-picture                 draws for kmx render and kmx raster
#   share/applications/kalomedrix.desktop          the menu entry; opens .KMX files
#   share/mime/packages/kalomedrix.xml             application/x-kalomedrix for *.KMX / *.kmx
#   share/icons/hicolor/{scalable,48x48,256x256}/apps/kalomedrix.{svg,png}
#   share/man/man1/kmx.1.gz, kmx-devsim.1.gz
#
# Debian's triggers of shared-mime-info, desktop-file-utils and the icon theme update their
# caches when the package is installed; the package needs no scripts of its own.
include(GNUInstallDirs)

set(KMX_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

foreach(program kalomedrix kmx kmx-devsim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET kmx-picture)
  install(TARGETS kmx-picture RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kalomedrix)
endif()

if(TARGET kalomedrix)
  install(FILES ${KMX_DATA_DIR}/kalomedrix.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KMX_DATA_DIR}/kalomedrix-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kalomedrix.xml)
  install(FILES ${KMX_DATA_DIR}/icons/kalomedrix.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 256)
    install(FILES ${KMX_DATA_DIR}/icons/kalomedrix-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kalomedrix.png)
  endforeach()
endif()

# Man pages: roff sources in doc/ with the version filled in, compressed as Debian wants them.
find_program(GZIP_EXE gzip REQUIRED)
set(KMX_MAN_PAGES)
foreach(page kmx kmx-devsim)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${GZIP_EXE} -9 -n -k -f ${PROJECT_BINARY_DIR}/man/${page}.1
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND KMX_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(kmx_man_pages ALL DEPENDS ${KMX_MAN_PAGES})
install(FILES ${KMX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME kalomedrix)
set(CPACK_PACKAGE_VENDOR "Kalomedrix")
set(CPACK_PACKAGE_CONTACT "Kalomedrix developers <kalomedrix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "measurement program for auditory neurophysiology (response maps)")
set(CPACK_PACKAGE_DESCRIPTION
    "Kalomedrix drives a two-channel sine stimulus generator on a serial port, records the\n\
spike responses it reports and shows them as response maps. Includes kmx, the\n\
command-line tool for the program's files and measurements, and kmx-devsim, an\n\
emulator of the stimulus hardware on a pseudo-terminal.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
include(CPack)
