# The Debian package: `cpack -G DEB` in the build folder writes
# orn_<version>_<arch>.deb with the programs, the help, the manual pages, the
# desktop entry, the icons, the file types and the thumbnailer entry. Its
# dependencies are worked out from the programs' libraries (dpkg-shlibdeps).
#
# No maintainer scripts: dpkg's file triggers, which the MIME database
# (shared-mime-info), the icon cache (hicolor-icon-theme, gtk-update-icon-cache)
# and the desktop database (desktop-file-utils) declare on their folders,
# update them when the package's files land there or leave.

set(CPACK_PACKAGE_NAME orn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ORN")
set(CPACK_PACKAGE_CONTACT "ORN developers <orn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "ORN browses folders of PDS planetary images (compressed .imq and .ibg frames,\n"
  "uncompressed .img frames with attached or detached labels) as thumbnails and\n"
  "shows each at full resolution. orn-convert converts them to PNG, TIFF, FITS,\n"
  "PGM or BMP, orn-index keeps a searchable catalog of their labels, and\n"
  "orn-thumbnail gives file managers their thumbnails.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs without their debugging information, as Debian ships them.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The catalog opens its database through Qt's SQL plugins, which no program
# links: dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# One package of every component but the copy of the help beside the
# programs: a package keeps documentation in /usr/share/doc/orn, where the
# program looks too.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)

include(CPack)
