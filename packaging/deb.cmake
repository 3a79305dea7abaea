# The Debian packages of the Linux build, libsatqelmo0, libsatqelmo-dev and
# satqelmo-tools: `cmake --build <build> --target deb` writes them into
# <build>/deb with dpkg-deb, from the build's own `cmake --install`
# (packaging/deb/monta.sh). The maintainer and the Debian revision are set
# here; configure with -DCMAKE_INSTALL_PREFIX=/usr for Debian's multiarch
# library directory.
set(SATQELMO_MANTENEDOR_PADRAO "satqelmo developers <satqelmo@example.org>")
set(SATQELMO_MANTENEDOR ${SATQELMO_MANTENEDOR_PADRAO}
  CACHE STRING "Maintainer field of the Debian packages (name <address>)")
# Build directories configured before kept the earlier default, an address
# on localhost that Debian's tools refuse.
if(SATQELMO_MANTENEDOR STREQUAL "satqelmo <satqelmo@localhost>")
  set(SATQELMO_MANTENEDOR ${SATQELMO_MANTENEDOR_PADRAO} CACHE STRING
    "Maintainer field of the Debian packages (name <address>)" FORCE)
endif()
set(SATQELMO_REVISAO_DEB 1 CACHE STRING
  "Debian revision of the packages (version ${PROJECT_VERSION}-<revision>)")
if(NOT SATQELMO_MANTENEDOR MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+[.][^<>@ ]+>$")
  message(FATAL_ERROR "SATQELMO_MANTENEDOR \"${SATQELMO_MANTENEDOR}\": "
    "a name and a mail address whose host has a domain, Name <user@host.tld>")
endif()
set(SATQELMO_VERSAO_DEB ${PROJECT_VERSION}-${SATQELMO_REVISAO_DEB})

configure_file(deb/pacotes.conf.in
  ${CMAKE_CURRENT_BINARY_DIR}/deb/pacotes.conf @ONLY)
add_custom_target(deb
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/deb/monta.sh ${PROJECT_BINARY_DIR}
    ${PROJECT_BINARY_DIR}/deb
  COMMENT "Debian packages in ${PROJECT_BINARY_DIR}/deb"
  VERBATIM)
add_dependencies(deb satqelmo satsim satctl)
if(TARGET satrede)
  add_dependencies(deb satrede)
endif()
