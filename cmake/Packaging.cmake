# The Debian package, made with `cpack -G DEB` from a build tree (see
# scripts/package.sh): everything `cmake --install` puts under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Trivane developers")
set(CPACK_PACKAGE_CONTACT ${TRIVANE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keypad-phone front end to the ffmpeg converter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TRIVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary is the first line; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Trivane shows a 240x320 phone screen, in a desktop window or in a text
terminal (over SSH too). Walk the file system to pick an input file, walk to
a folder and type an output name, pick a format (video: MP4, AVI, 3GP; audio:
AC3, AMR) and Trivane runs ffmpeg and waits until it is done, saying why
when a conversion fails.
.
The trivane command keeps each user's settings in
~/.local/share/trivane. AMR-WB audio is encoded with libvo-amrwbenc
where ffmpeg has no such encoder.")
# The libraries the programs link, found by dpkg-shlibdeps, and what Trivane
# runs or reads without linking it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, fonts-dejavu-core")

include(CPack)
