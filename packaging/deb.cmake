# `cpack -G DEB` in the Linux build: one Debian package with the library, its
# header, pkg-config file and CMake configuration, satsim and satctl. It is
# laid out under /usr; its dependencies come from dpkg-shlibdeps, and its
# shlibs file lets other packages depend on the library by SONAME.
set(SATQELMO_MANTENEDOR "satqelmo <satqelmo@localhost>" CACHE STRING
  "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME satqelmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${SATQELMO_MANTENEDOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "library for point-of-sale programs to talk to a SAT fiscal device")
set(CPACK_PACKAGE_DESCRIPTION
  "satqelmo is the library through which point-of-sale programs talk to a SAT
fiscal device, the Brazilian device that authorises and signs CF-e sale
receipts: plain C exports declared in satqelmo.h, found with pkg-config or
CMake's find_package. The package also holds satsim, a SAT device simulator
on a pseudo-terminal, and satctl, a command-line tool for the exports.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_STRIP_FILES ON)
include(CPack)
