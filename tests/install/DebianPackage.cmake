# Builds the Debian package, checks it as a packager would (lintian, the desktop entry, the MIME
# type, the AppStream metadata, the manual pages), unpacks it into a scratch root and runs the
# installed programs from there: they find their data from the installed layout, keep their
# settings in the user's configuration folder and read the administrator's defaults from the
# root's etc/quarvelta, and write nothing below usr/, whoever runs them.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -DSOURCE_DIR=... -DVERSION=...
#         -DAPPSTREAM_ID=... -P DebianPackage.cmake
# Exit 77 (skipped) where there is no dpkg.

# The scratch root lives in a folder any user may enter (the build may sit in a private home
# folder), made here and removed at the end, also when the test fails.
set(scratch "")

function(fail)
  string(JOIN "" message ${ARGN})
  if(scratch)
    file(REMOVE_RECURSE ${scratch})
  endif()
  message(FATAL_ERROR "${message}")
endfunction()

# Runs a command; its exit code and output in <var>_rc and <var>_out (stdout and stderr), its
# stderr alone in <var>_err.
function(run var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${var}_rc "${rc}" PARENT_SCOPE)
  set(${var}_out "${out}${err}" PARENT_SCOPE)
  set(${var}_err "${err}" PARENT_SCOPE)
endfunction()

function(expect_ok var what)
  if(NOT "${${var}_rc}" STREQUAL "0")
    fail("${what} failed (${${var}_rc}):\n${${var}_out}")
  endif()
endfunction()

# The files and folders below a folder, relative to it.
function(list_tree var folder)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
  list(SORT entries)
  set(${var} "${entries}" PARENT_SCOPE)
endfunction()

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message("dpkg-deb is not installed: skipped")
  cmake_language(EXIT 77)
endif()
# What scripts/setup installs for this test, by package.
foreach(tool desktop-file-validate:desktop-file-utils lintian:lintian appstreamcli:appstream
        update-mime-database:shared-mime-info man:man-db dpkg-parsechangelog:dpkg-dev
        gzip:gzip)
  string(REPLACE ":" ";" pair ${tool})
  list(GET pair 0 program)
  list(GET pair 1 package)
  string(MAKE_C_IDENTIFIER "TOOL_${program}" var)
  find_program(${var} ${program})
  if(NOT ${var})
    fail("${program} is not installed (scripts/setup installs ${package})")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# --- The package and what it declares ---
run(pack ${CPACK} -G DEB -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake)
expect_ok(pack "cpack")
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  fail("expected one .deb in ${WORK_DIR}, found: ${debs}\n${pack_out}")
endif()
run(depends ${DPKG_DEB} --field ${debs} Depends)
expect_ok(depends "dpkg-deb --field")
foreach(p libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6serialport6 libqt6charts6 libc6
          qt6-qpa-plugins)
  if(NOT depends_out MATCHES "(^|[ ,])${p}([ ,(]|$)")
    fail("the package does not depend on ${p}: ${depends_out}")
  endif()
endforeach()

# Information and pedantic remarks may stay; an error or a warning is a fault of the package.
run(lint ${TOOL_lintian} --fail-on error,warning --no-tag-display-limit ${debs})
expect_ok(lint "lintian")
if(lint_out MATCHES "(^|\n)[EW]: ")
  fail("lintian reports errors or warnings:\n${lint_out}")
endif()

# --- Unpacked into a scratch root ---
run(mktemp mktemp -d /tmp/quarvelta-package.XXXXXX)
expect_ok(mktemp "mktemp -d")
string(STRIP "${mktemp_out}" scratch)
file(CHMOD ${scratch} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(root ${scratch}/root)
run(unpack ${DPKG_DEB} -x ${debs} ${root})
expect_ok(unpack "dpkg-deb -x")
set(data ${root}/usr/share/quarvelta)
set(programs quarvelta quarvelta-cli quarvelta-boardsim)
set(installed usr/share/quarvelta/Support/FaultErrCodes.txt
    usr/share/quarvelta/Support/CommErrCodes.txt usr/share/quarvelta/Help/QUARVELTA.html
    usr/share/applications/quarvelta.desktop usr/share/mime/packages/quarvelta.xml
    usr/share/metainfo/${APPSTREAM_ID}.metainfo.xml
    usr/share/doc/quarvelta/copyright usr/share/doc/quarvelta/changelog.gz
    usr/share/icons/hicolor/16x16/apps/quarvelta.png
    usr/share/icons/hicolor/48x48/apps/quarvelta.png
    usr/share/icons/hicolor/256x256/apps/quarvelta.png)
foreach(p IN LISTS programs)
  list(APPEND installed usr/bin/${p} usr/share/man/man1/${p}.1.gz)
endforeach()
foreach(f IN LISTS installed)
  if(NOT EXISTS ${root}/${f})
    fail("the package does not install ${f}")
  endif()
endforeach()
if(EXISTS ${root}/etc)
  fail("the package installs files in /etc: the defaults there are the administrator's")
endif()

# The changelog of a native package names the version packed.
run(changelog ${TOOL_gzip} -dc ${root}/usr/share/doc/quarvelta/changelog.gz)
expect_ok(changelog "gzip -dc changelog.gz")
file(WRITE ${scratch}/changelog "${changelog_out}")
run(changelog_version ${TOOL_dpkg_parsechangelog} -l ${scratch}/changelog --show-field Version)
expect_ok(changelog_version "dpkg-parsechangelog")
string(STRIP "${changelog_version_out}" changelog_version)
if(NOT changelog_version STREQUAL VERSION)
  fail("the newest entry of packaging/changelog is for ${changelog_version}, the package is "
       "${VERSION}: add an entry for it")
endif()

# --- The desktop entry opens set-up files of the MIME type the package defines ---
set(desktop ${root}/usr/share/applications/quarvelta.desktop)
run(validate ${TOOL_desktop_file_validate} ${desktop})
expect_ok(validate "desktop-file-validate")
if(NOT validate_out STREQUAL "")
  fail("desktop-file-validate has remarks:\n${validate_out}")
endif()
file(READ ${desktop} entry)
string(REGEX MATCH "\nExec=[^\n]*" exec "${entry}") # the first, the entry's own
if(NOT exec STREQUAL "\nExec=quarvelta %f")
  fail("the desktop entry does not pass the file it is given:${exec}")
endif()
if(NOT entry MATCHES "\nMimeType=application/x-quarvelta-setup;\n")
  fail("the desktop entry does not name the MIME type of set-up files:\n${entry}")
endif()
# The shared MIME database built from the package's file alone knows the type by its name.
file(MAKE_DIRECTORY ${scratch}/mime)
file(COPY ${root}/usr/share/mime/packages DESTINATION ${scratch}/mime)
run(mime ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${scratch} ${TOOL_update_mime_database} ${scratch}/mime)
expect_ok(mime "update-mime-database")
if(NOT mime_out STREQUAL "")
  fail("update-mime-database has remarks:\n${mime_out}")
endif()
file(READ ${scratch}/mime/globs2 globs)
if(NOT globs MATCHES "(^|\n)[0-9]+:application/x-quarvelta-setup:\\*\\.sdt(\n|:)")
  fail("the MIME database does not map *.sdt to application/x-quarvelta-setup:\n${globs}")
endif()

# --- The software centre's metadata ---
set(metainfo ${root}/usr/share/metainfo/${APPSTREAM_ID}.metainfo.xml)
run(appstream ${TOOL_appstreamcli} validate --no-net --no-color ${metainfo})
expect_ok(appstream "appstreamcli validate")
file(READ ${metainfo} metainfo_text)
foreach(expected "<id>${APPSTREAM_ID}</id>"
        "<launchable type=\"desktop-id\">quarvelta.desktop</launchable>"
        "<release version=\"${VERSION}\"" "<mediatype>application/x-quarvelta-setup</mediatype>")
  string(FIND "${metainfo_text}" "${expected}" at)
  if(at LESS 0)
    fail("the AppStream metadata lacks ${expected}")
  endif()
endforeach()

# --- The manual pages: made from each program's --help, rendered without a warning ---
set(man_option_quarvelta --simulate)
set(man_option_quarvelta-cli --device)
set(man_option_quarvelta-boardsim --board-type)
foreach(p IN LISTS programs)
  set(page ${root}/usr/share/man/man1/${p}.1.gz)
  run(man ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1
      ${TOOL_man} --warnings -E UTF-8 -l ${page})
  expect_ok(man "man -l ${p}.1.gz")
  if(NOT man_err STREQUAL "")
    fail("man -l ${p}.1.gz warns:\n${man_err}")
  endif()
  # Looked at in plain ASCII, without hyphenation or justification.
  run(man ${CMAKE_COMMAND} -E env LC_ALL=C MANWIDTH=200 MAN_DISABLE_SECCOMP=1
      ${TOOL_man} --nh --nj -l ${page})
  expect_ok(man "man -l ${p}.1.gz")
  set(text "${man_out}")
  foreach(expected "NAME" "${p} - " "OPTIONS" "${man_option_${p}}" "SEE ALSO" "${VERSION}")
    string(FIND "${text}" "${expected}" at)
    if(at LESS 0)
      fail("the manual page of ${p} lacks \"${expected}\":\n${man_out}")
    endif()
  endforeach()
  if(NOT p STREQUAL "quarvelta-boardsim")
    foreach(expected "FILES" "/etc/quarvelta/RSPort.cfg" "~/.config/quarvelta/RSPort.cfg"
            "ENVIRONMENT" "XDG_CONFIG_HOME")
      string(FIND "${text}" "${expected}" at)
      if(at LESS 0)
        fail("the manual page of ${p} lacks \"${expected}\":\n${man_out}")
      endif()
    endforeach()
  endif()
endforeach()

# --- Run from there: the data folder of the installed layout is the program directory ---
set(home ${scratch}/home)
file(MAKE_DIRECTORY ${home})
set(env ${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/.config LC_ALL=C)
set(user_settings ${home}/.config/quarvelta/RSPort.cfg)
list_tree(usr_before ${root}/usr)

run(read ${env} ${root}/usr/bin/quarvelta-cli --simulate read W690)
expect_ok(read "quarvelta-cli --simulate read W690")
if(NOT read_out MATCHES "^[0-9]+\n$")
  fail("quarvelta-cli --simulate read W690 printed: ${read_out}")
endif()
run(boardsim ${env} ${root}/usr/bin/quarvelta-boardsim --help)
expect_ok(boardsim "quarvelta-boardsim --help")
if(NOT boardsim_out MATCHES "Usage: [^\n]*quarvelta-boardsim")
  fail("quarvelta-boardsim --help printed: ${boardsim_out}")
endif()
run(gui ${env} QT_QPA_PLATFORM=offscreen ${root}/usr/bin/quarvelta --simulate --quit-after 0.5)
expect_ok(gui "quarvelta --simulate (offscreen)")

# The simulated board needs no settings; a port number does. The settings file of a missing
# one is made with its defaults, in the user's folder, before the port is opened (which then
# fails: no such device).
set(no_board QUARVELTA_COM1=${scratch}/no-such-device)
run(settings ${env} ${no_board} ${root}/usr/bin/quarvelta-cli read W690)
if(NOT settings_out MATCHES "Comm Port Error")
  fail("quarvelta-cli read W690 on a missing device printed: ${settings_out}")
endif()
if(NOT EXISTS ${user_settings})
  fail("the settings file is not in the user's configuration folder ${home}/.config")
endif()
file(READ ${user_settings} settings)
if(NOT settings MATCHES "^1,9600")
  fail("unexpected settings file: ${settings}")
endif()

# The administrator's default, read while the user has none, and left as it is.
file(REMOVE ${user_settings})
file(WRITE ${root}/etc/quarvelta/RSPort.cfg "7,19200\r\n")
file(SHA256 ${root}/etc/quarvelta/RSPort.cfg default_before)
set(no_board7 QUARVELTA_COM7=${scratch}/no-such-device-7)
run(default ${env} ${no_board7} ${root}/usr/bin/quarvelta-cli read W690)
if(NOT default_out MATCHES "Comm Port Error.*no-such-device-7 \\(port 7\\)")
  fail("quarvelta-cli did not take the port of ${root}/etc/quarvelta/RSPort.cfg: ${default_out}")
endif()
if(EXISTS ${user_settings})
  fail("reading the system-wide default made a settings file for the user")
endif()
file(SHA256 ${root}/etc/quarvelta/RSPort.cfg default_after)
if(NOT default_after STREQUAL default_before)
  fail("the system-wide default was changed")
endif()
file(REMOVE_RECURSE ${root}/etc)

# --- Another user, where the test runs as root (who may write anywhere) ---
run(id id -u)
string(STRIP "${id_out}" uid)
if(uid STREQUAL "0")
  find_program(SETPRIV setpriv)
  if(NOT SETPRIV)
    fail("setpriv is needed to run the installed program as another user")
  endif()
  set(other_home ${scratch}/nobody)
  file(MAKE_DIRECTORY ${other_home})
  file(CHMOD ${other_home} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_WRITE GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  set(as_user ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups
      ${CMAKE_COMMAND} -E env HOME=${other_home} XDG_CONFIG_HOME=${other_home}/.config LC_ALL=C)
  run(user ${as_user} ${root}/usr/bin/quarvelta-cli --simulate read W690)
  expect_ok(user "quarvelta-cli --simulate read W690 as user nobody")
  run(usersettings ${as_user} ${no_board} ${root}/usr/bin/quarvelta-cli read W690)
  if(NOT usersettings_out MATCHES "Comm Port Error")
    fail("quarvelta-cli read W690 as user nobody printed: ${usersettings_out}")
  endif()
  if(NOT EXISTS ${other_home}/.config/quarvelta/RSPort.cfg)
    fail("the settings file of user nobody is not in their configuration folder")
  endif()
endif()

list_tree(usr_after ${root}/usr)
if(NOT usr_after STREQUAL usr_before)
  set(added ${usr_after})
  list(REMOVE_ITEM added ${usr_before})
  fail("the installed programs wrote below usr/: ${added}")
endif()

file(REMOVE_RECURSE ${scratch})
file(REMOVE_RECURSE ${WORK_DIR})
message("The package passes lintian, installs and runs from a scratch root")
