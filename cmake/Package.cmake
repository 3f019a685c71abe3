# The Debian package: `cpack -G DEB` in the build tree packs what
# `cmake --install` installs, under /usr. Its dependencies are computed from
# the programs by dpkg-shlibdeps (dpkg-dev).
set(QB_PACKAGE_MAINTAINER "Brindlewick Co." CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbind)
set(CPACK_PACKAGE_VENDOR "Brindlewick Co.")
set(CPACK_PACKAGE_CONTACT "${QB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compiler of web pages into self-contained e-book programs")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The e-books it builds are GTK and WebKitGTK programs: the wizard starts them
# after a build, and a reader's desktop has these libraries.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgtk-3-0, libwebkit2gtk-4.1-0")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quillbind turns a folder of web content (HTML pages with their pictures,
style sheets and scripts, PDF, Word and text documents) into one e-book: a
single program that shows the pages in its own window, with navigation,
search and printing. The package holds the wizard (quillbind) and the
command-line builder (quillbind-build) for scripts and build servers.")

include(CPack)
