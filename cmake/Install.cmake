# Installing and packaging: `cmake --install` and `cpack -G DEB`.
#
#   <prefix>/bin/quarvelta, quarvelta-cli, quarvelta-boardsim
#   <prefix>/share/quarvelta/Support/, Help/     (the programs find them from bin/)
#   <prefix>/share/applications/quarvelta.desktop, share/mime/packages/quarvelta.xml,
#   <prefix>/share/metainfo/<id>.metainfo.xml
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/quarvelta.png   (painted at build time)
#   <prefix>/share/man/man1/<program>.1.gz                   (made from --help at build time)
#   <prefix>/share/doc/quarvelta/copyright, changelog.gz
#   <prefix>/lib/systemd/system/quarvelta-backup.{service,timer}   (nightly fleet backup)
# The installed programs keep their settings in the user's configuration folder and read the
# administrator's defaults in /etc/quarvelta (src/link/ProgramPaths.h); nothing is installed
# there.
include(GNUInstallDirs)
set(QUARVELTA_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
# Until the project has a domain of its own: .invalid is reserved for names that lead nowhere.
set(QUARVELTA_CONTACT "QUARVELTA maintainers <maintainers@quarvelta.invalid>")
set(QUARVELTA_APPSTREAM_ID invalid.quarvelta.quarvelta)

set(quarvelta_programs quarvelta quarvelta-cli)
if(TARGET quarvelta-boardsim)
  list(APPEND quarvelta_programs quarvelta-boardsim)
endif()
install(TARGETS ${quarvelta_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Support ${CMAKE_SOURCE_DIR}/Help
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvelta)
install(FILES ${CMAKE_SOURCE_DIR}/src/app/quarvelta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUARVELTA_PACKAGING}/quarvelta.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
configure_file(${QUARVELTA_PACKAGING}/quarvelta.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${QUARVELTA_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${QUARVELTA_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The nightly backup of the fleet: installed, not enabled (the package runs no systemctl); the
# administrator enables the timer once /etc/quarvelta/fleet.toml is written.
install(FILES ${QUARVELTA_PACKAGING}/quarvelta-backup.service ${QUARVELTA_PACKAGING}/quarvelta-backup.timer
        DESTINATION lib/systemd/system)

# Compressed as Debian wants them: the most, and without a name or time stamp in the header.
find_program(QUARVELTA_GZIP gzip)
find_program(QUARVELTA_HELP2MAN help2man)
set(QUARVELTA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(quarvelta_doc_files "")
install(FILES ${QUARVELTA_PACKAGING}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(QUARVELTA_GZIP)
  add_custom_command(OUTPUT ${QUARVELTA_PACKAGING_OUT}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${QUARVELTA_PACKAGING}/changelog
            ${QUARVELTA_PACKAGING_OUT}/changelog
    COMMAND ${QUARVELTA_GZIP} -9nf ${QUARVELTA_PACKAGING_OUT}/changelog
    DEPENDS ${QUARVELTA_PACKAGING}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  list(APPEND quarvelta_doc_files ${QUARVELTA_PACKAGING_OUT}/changelog.gz)
  install(FILES ${QUARVELTA_PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  message(WARNING "gzip was not found: no changelog and no manual pages are installed")
endif()

# The manual pages, from each program's --help and the sections in packaging/*.h2m, so that
# they say what the programs do. The GUI answers --help without a display on the offscreen
# platform.
if(QUARVELTA_HELP2MAN AND QUARVELTA_GZIP)
  set(quarvelta_man_name_quarvelta "Ductor ZOR Set-up Utility")
  set(quarvelta_man_name_quarvelta-cli
      "read and write the ductor colour control's board from the command line")
  set(quarvelta_man_name_quarvelta-boardsim "simulated target board on a pseudo-terminal")
  set(quarvelta_man_includes_quarvelta settings)
  set(quarvelta_man_includes_quarvelta-cli settings)
  foreach(program IN LISTS quarvelta_programs)
    set(includes "")
    set(include_files "")
    foreach(h2m IN ITEMS ${program} ${quarvelta_man_includes_${program}})
      list(APPEND includes --include=${QUARVELTA_PACKAGING}/${h2m}.h2m)
      list(APPEND include_files ${QUARVELTA_PACKAGING}/${h2m}.h2m)
    endforeach()
    set(page ${QUARVELTA_PACKAGING_OUT}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARVELTA_PACKAGING_OUT}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${QUARVELTA_HELP2MAN} --no-info --section=1
              --version-string=${PROJECT_VERSION} "--name=${quarvelta_man_name_${program}}"
              ${includes} --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${QUARVELTA_GZIP} -9nf ${page}
      DEPENDS ${program} ${include_files}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND quarvelta_doc_files ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
elseif(NOT QUARVELTA_HELP2MAN)
  message(WARNING "help2man was not found: no manual pages (scripts/setup installs it)")
endif()
add_custom_target(quarvelta_doc_files ALL DEPENDS ${quarvelta_doc_files})

# The desktop's icon files, from the same painting as the window icon.
add_executable(quarvelta-icons ${CMAKE_SOURCE_DIR}/src/app/main_icons.cpp)
target_include_directories(quarvelta-icons PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quarvelta-icons PRIVATE Qt6::Gui)
set(QUARVELTA_ICON_SIZES 16 22 24 32 48 64 128 256) # as kToolIconSizes in src/app/ToolIcon.h
set(QUARVELTA_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(QUARVELTA_ICON_FILES "")
foreach(size IN LISTS QUARVELTA_ICON_SIZES)
  list(APPEND QUARVELTA_ICON_FILES ${QUARVELTA_ICON_DIR}/${size}x${size}/quarvelta.png)
endforeach()
add_custom_command(OUTPUT ${QUARVELTA_ICON_FILES}
  COMMAND quarvelta-icons ${QUARVELTA_ICON_DIR}
  DEPENDS quarvelta-icons
  COMMENT "Painting the icon files")
add_custom_target(quarvelta_icon_files ALL DEPENDS ${QUARVELTA_ICON_FILES})
foreach(size IN LISTS QUARVELTA_ICON_SIZES)
  install(FILES ${QUARVELTA_ICON_DIR}/${size}x${size}/quarvelta.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian package: the libraries' packages come from dpkg-shlibdeps; the platform plugins
# (the window system) are loaded at run time, so they are named here. A native package: its
# changelog is packaging/changelog, with an entry for every version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvelta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUARVELTA_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ductor ZOR Set-up Utility")
# Lines of at most 80 characters, as the package tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Sets up and watches a pneumatic ductor colour control over RS-232: data sets"
  "and set-up files, live parameters and alarms, program download, printed"
  "report; with a command-line tool and a simulated board on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
include(CPack)

# The package installed into a scratch root and run from there.
if(QUARVELTA_BUILD_TESTS)
  add_test(NAME install.DebianPackage
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DWORK_DIR=${CMAKE_BINARY_DIR}/install-test
            -DCPACK=${CMAKE_CPACK_COMMAND}
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DVERSION=${PROJECT_VERSION}
            -DAPPSTREAM_ID=${QUARVELTA_APPSTREAM_ID}
            -P ${CMAKE_SOURCE_DIR}/tests/install/DebianPackage.cmake)
  set_tests_properties(install.DebianPackage PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
