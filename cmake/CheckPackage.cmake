# Builds the Debian package into a temporary folder and checks what it holds: the three
# programs, the desktop entry (desktop-file-validate), the MIME type (update-mime-database
# takes it), the icons, both man pages, dependencies found from the linked libraries, and the
# version kmx --version prints.
#   cmake -DBINARY_DIR=<build> -DCPACK=<cpack> -DVERSION=<version> -P CheckPackage.cmake
foreach(tool dpkg-deb desktop-file-validate update-mime-database)
  string(MAKE_C_IDENTIFIER ${tool} var)
  find_program(${var}_EXE ${tool} REQUIRED)
endforeach()

execute_process(COMMAND mktemp -d /tmp/kmx-package-XXXXXX OUTPUT_VARIABLE work
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

function(fail message)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${message}")
endfunction()

execute_process(COMMAND ${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${work}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs ${work}/*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  fail("cpack -G DEB failed:\n${out}")
endif()

execute_process(COMMAND ${dpkg_deb_EXE} -c ${debs} OUTPUT_VARIABLE listing
                COMMAND_ERROR_IS_FATAL ANY)
foreach(path
    usr/bin/kalomedrix usr/bin/kmx usr/bin/kmx-devsim usr/libexec/kalomedrix/kmx-picture
    usr/share/applications/kalomedrix.desktop
    usr/share/mime/packages/kalomedrix.xml
    usr/share/icons/hicolor/scalable/apps/kalomedrix.svg
    usr/share/icons/hicolor/48x48/apps/kalomedrix.png
    usr/share/icons/hicolor/256x256/apps/kalomedrix.png
    usr/share/man/man1/kmx.1.gz usr/share/man/man1/kmx-devsim.1.gz)
  string(FIND "${listing}" " ./${path}\n" at)
  if(at EQUAL -1)
    fail("the package lacks /${path}:\n${listing}")
  endif()
endforeach()

execute_process(COMMAND ${dpkg_deb_EXE} -f ${debs} Package Version Depends
                OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
if(NOT fields MATCHES "Version: ${VERSION}\n" OR NOT fields MATCHES "Depends:.*libqt6widgets6"
   OR NOT fields MATCHES "Depends:.*libc6")
  fail("package fields wrong (version ${VERSION}, dependencies from the libraries):\n${fields}")
endif()

execute_process(COMMAND ${dpkg_deb_EXE} -x ${debs} ${work}/root COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${desktop_file_validate_EXE}
                        ${work}/root/usr/share/applications/kalomedrix.desktop
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop-file-validate:\n${out}")
endif()
execute_process(COMMAND ${update_mime_database_EXE} ${work}/root/usr/share/mime
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
# It notes that the folder is not searched; only its result and the type it made count.
if(NOT rc EQUAL 0 OR NOT EXISTS ${work}/root/usr/share/mime/application/x-kalomedrix.xml)
  fail("update-mime-database does not take the MIME type:\n${out}")
endif()
execute_process(COMMAND ${work}/root/usr/bin/kmx --version OUTPUT_VARIABLE out)
if(NOT out STREQUAL "kmx ${VERSION}\n")
  fail("the packaged kmx says \"${out}\", not version ${VERSION}")
endif()

# The packaged kmx finds its picture tool where the package put it.
file(WRITE ${work}/empty.KMX "Kalomedrix Parameterfile v1.0\r\n")
execute_process(COMMAND ${work}/root/usr/bin/kmx render ${work}/empty.KMX ${work}/empty.png
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS ${work}/empty.png)
  fail("the packaged kmx render does not draw:\n${out}")
endif()

file(REMOVE_RECURSE ${work})
