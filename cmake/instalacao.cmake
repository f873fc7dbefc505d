# `cmake --install` and the Debian package (CPack, `scripts/empacotar`): the executable, the extension of its
# web process, its desktop entry (named by the application identifier, which is also the window's WM_CLASS
# instance; GTK names the class after the executable, with a capital first letter), the icons in the hicolor
# theme, the AppStream metainfo, and the package's copyright and changelog.
file(READ ${CMAKE_SOURCE_DIR}/config/quorla.json CONFIGURACAO_JSON)
string(JSON PRODUTO GET "${CONFIGURACAO_JSON}" produto)
string(JSON VERSAO GET "${CONFIGURACAO_JSON}" versao)
string(JSON IDENTIFICADOR GET "${CONFIGURACAO_JSON}" identificador)
string(JSON DESCRICAO GET "${CONFIGURACAO_JSON}" pacote descricao)
string(JSON AUTORES GET "${CONFIGURACAO_JSON}" pacote autores 0)
set(MANTENEDOR "${AUTORES} <desenvolvimento@quorla.app>")
string(SUBSTRING quorla_desktop 0 1 PRIMEIRA)
string(SUBSTRING quorla_desktop 1 -1 RESTO)
string(TOUPPER ${PRIMEIRA} PRIMEIRA)
set(CLASSE_DA_JANELA ${PRIMEIRA}${RESTO})

install(TARGETS quorla_desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quorla_web LIBRARY DESTINATION ${PASTA_DAS_EXTENSOES}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The desktop entry's Exec names the installed executable by its full path, so that an install into a prefix
# off PATH still starts from the menu. The prefix is known only when installing (`--prefix`, or /usr for the
# package), so the entry is written then.
set(ENTRADA_MODELO ${CMAKE_BINARY_DIR}/instalacao/entrada.desktop.in)
set(EXECUTAVEL_INSTALADO "@EXECUTAVEL_INSTALADO@")
configure_file(config/quorla.desktop.in ${ENTRADA_MODELO} @ONLY)
install(CODE "
  set(EXECUTAVEL_INSTALADO \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorla_desktop\")
  string(MD5 _destino \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(_entrada \"${CMAKE_BINARY_DIR}/instalacao/\${_destino}/${IDENTIFICADOR}.desktop\")
  configure_file(\"${ENTRADA_MODELO}\" \"\${_entrada}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\" TYPE FILE
       FILES \"\${_entrada}\")
  file(REMOVE_RECURSE \"${CMAKE_BINARY_DIR}/instalacao/\${_destino}\")
")

foreach(par "32x32.png;32x32" "tema/48x48.png;48x48" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET par 0 arquivo)
  list(GET par 1 tamanho)
  install(FILES config/icons/${arquivo} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${tamanho}/apps
          RENAME ${IDENTIFICADOR}.png)
endforeach()
install(FILES config/icons/tema/scalable.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${IDENTIFICADOR}.svg)

configure_file(config/pacote/metainfo.xml.in ${CMAKE_BINARY_DIR}/instalacao/${IDENTIFICADOR}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/instalacao/${IDENTIFICADOR}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's documentation files: the copyright, and the changelog compressed as Debian policy asks (gzip -9n,
# no name or time stamp inside, so the same text gives the same bytes).
set(PASTA_DA_DOC ${CMAKE_INSTALL_DATADIR}/doc/quorla)
configure_file(config/pacote/copyright.in ${CMAKE_BINARY_DIR}/instalacao/copyright @ONLY)
configure_file(config/pacote/changelog.in ${CMAKE_BINARY_DIR}/instalacao/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/instalacao/changelog.gz
                   COMMAND ${GZIP} -9nkf ${CMAKE_BINARY_DIR}/instalacao/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/instalacao/changelog)
add_custom_target(changelog_do_pacote ALL DEPENDS ${CMAKE_BINARY_DIR}/instalacao/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/instalacao/copyright ${CMAKE_BINARY_DIR}/instalacao/changelog.gz
        DESTINATION ${PASTA_DA_DOC})

# The Debian package installs into /usr. Its shared-library dependencies are read from the binaries by
# dpkg-shlibdeps; the binaries are stripped (the debug information stays in the build tree).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorla)
set(CPACK_PACKAGE_VERSION ${VERSAO})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MANTENEDOR}")
# CPack puts the summary on the description's first line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cliente de mensagens: as conversas do celular no computador")
# Lines of at most 80 columns, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${DESCRICAO}. Pareie o computador uma vez lendo o código QR com o celular;
daí em diante as conversas chegam aqui, com notificações, ícone na bandeja
e anexos, e continuam guardadas neste computador.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorla.app/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Emoji are drawn from the system's colour emoji font; Portuguese spelling needs its dictionary.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-pt-br")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
