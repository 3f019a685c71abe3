# What an installed Quillbind puts where the desktop looks for it. The
# programs and the e-book help pages are installed by their own folders
# (compiler/, compiler/cli/); this adds the wizard, its desktop entry, the
# project file type, the application icon, the AppStream metainfo and the
# manual pages. Included after the programs' folders, so that the wizard
# installs as soon as its target exists.
include(GNUInstallDirs)

set(QB_APP_ID org.quillbind.Quillbind)
set(QB_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(QB_SCREENSHOT_BASE_URL "https://quillbind.org/screenshots" CACHE STRING
    "Where the screenshots named in the AppStream metainfo are published")

if(TARGET quillbind)
  install(TARGETS quillbind RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${QB_DATA_DIR}/${QB_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QB_DATA_DIR}/${QB_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

configure_file(${QB_DATA_DIR}/${QB_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/data/${QB_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${QB_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the e-book's own picture, drawn as SVG by scripts/make_app_icon.py
# with PNGs rendered from it at the sizes panels, menus and software centres ask for.
install(FILES ${QB_DATA_DIR}/icons/scalable/${QB_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(side 16 24 32 48 64 128 256)
  install(FILES ${QB_DATA_DIR}/icons/${side}x${side}/${QB_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()

# Manual pages: the version filled in, compressed as Debian installs them.
set(QB_MAN_PAGES)
foreach(page quillbind quillbind-build)
  set(man ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${QB_DATA_DIR}/man/${page}.1.in ${man} @ONLY)
  add_custom_command(OUTPUT ${man}.gz
    COMMAND gzip -9 -n -k -f ${man}
    DEPENDS ${man}
    COMMENT "Compressing the manual page ${page}(1)"
    VERBATIM)
  list(APPEND QB_MAN_PAGES ${man}.gz)
endforeach()
add_custom_target(qb_man_pages ALL DEPENDS ${QB_MAN_PAGES})
install(FILES ${QB_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(Package)
