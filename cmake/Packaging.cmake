# Installing and packaging: the bundles, the programs and their documents; a .deb and a .tar.gz.

# Installed as Linux audio plug-ins are: the bundles in the folders hosts search on their own
# (lib/lv2 and lib/vst3 under the prefix, not the multiarch library folder), the programs in bin/.
include (GNUInstallDirs)
set (ORVANT_ARTEFACTS "${CMAKE_BINARY_DIR}/ORVANT_artefacts/$<CONFIG>")
set (ORVANT_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/orvant")
set (ORVANT_MAINTAINER "ZANTORI AUDIO <support@zantoriaudio.com>")

install (DIRECTORY "${ORVANT_ARTEFACTS}/LV2/ORVANT.lv2" DESTINATION lib/lv2
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install (DIRECTORY "${ORVANT_ARTEFACTS}/VST3/ORVANT.vst3" DESTINATION lib/vst3
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install (TARGETS orvant-render ORVANT_Standalone RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The plug-in binaries go in as files of their bundles: stripped here when the install strips
# (cmake --install --strip, and the packages).
install (CODE "
    if (CMAKE_INSTALL_DO_STRIP)
        foreach (module lib/lv2/ORVANT.lv2/libORVANT.so lib/vst3/ORVANT.vst3/Contents/x86_64-linux/ORVANT.so)
            execute_process (COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${module}\"
                             COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

# The package's documents: Debian wants the licence as `copyright`, its own changelog and a manual
# page for each program, gzipped without a time stamp so that two builds give the same file.
foreach (document changelog:changelog.Debian.in orvant-render.1:orvant-render.1 ORVANT.1:ORVANT.1)
    string (REPLACE ":" ";" names "${document}")
    list (GET names 0 made)
    list (GET names 1 template)
    configure_file ("packaging/${template}" "${CMAKE_BINARY_DIR}/packaging/${made}" @ONLY)
    execute_process (COMMAND gzip -n -9 -f "${CMAKE_BINARY_DIR}/packaging/${made}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install (FILES README.md CHANGELOG.md LICENSE packaging/copyright "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
         DESTINATION "${ORVANT_DOC_DIR}")
install (DIRECTORY docs/ DESTINATION "${ORVANT_DOC_DIR}/docs")
install (FILES "${CMAKE_BINARY_DIR}/packaging/orvant-render.1.gz" "${CMAKE_BINARY_DIR}/packaging/ORVANT.1.gz"
         DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set (CPACK_PACKAGE_NAME orvant)
set (CPACK_PACKAGE_VENDOR "ZANTORI AUDIO")
set (CPACK_PACKAGE_CONTACT "${ORVANT_MAINTAINER}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo reverb plug-in (LV2, VST3, standalone)")
set (CPACK_PACKAGE_DESCRIPTION "ORVANT is a stereo reverb: a sixteen-line feedback delay network\n\
with early reflections, in three styles (Canyon, Cathedral, Inferno), with six\n\
automatable parameters and factory presets. This package holds the LV2 and VST3\n\
plug-ins, the standalone application and orvant-render, which renders audio\n\
files through the plug-in.")
set (CPACK_PACKAGE_HOMEPAGE_URL "https://www.zantoriaudio.com")
set (CPACK_GENERATOR DEB TGZ)
set (CPACK_STRIP_FILES TRUE)
set (CPACK_PACKAGE_FILE_NAME "orvant-${PROJECT_VERSION}-linux-x86_64")
set (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Standalone opens libjack at run time, where a JACK server (or PipeWire's) is installed.
set (CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
include (CPack)
