# Installing and packaging: `cmake --install` and `cpack -G DEB`.
#
#   <prefix>/bin/quarvelta, quarvelta-cli
#   <prefix>/share/quarvelta/Support/, Help/     (the programs find them from bin/)
#   <prefix>/share/applications/quarvelta.desktop
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/quarvelta.png   (painted at build time)
include(GNUInstallDirs)

install(TARGETS quarvelta quarvelta-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Support ${CMAKE_SOURCE_DIR}/Help
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvelta)
install(FILES ${CMAKE_SOURCE_DIR}/src/app/quarvelta.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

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
# (the window system) are loaded at run time, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvelta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QUARVELTA maintainers <quarvelta@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ductor ZOR Set-up Utility")
set(CPACK_PACKAGE_DESCRIPTION
    "Sets up and watches a pneumatic ductor colour control over RS-232: data sets and set-up \
files, live parameters and alarms, program download, printed report; with a command-line tool.")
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
            -P ${CMAKE_SOURCE_DIR}/tests/install/DebianPackage.cmake)
  set_tests_properties(install.DebianPackage PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
