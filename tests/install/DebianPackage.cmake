# Builds the Debian package, unpacks it into a scratch root and runs the installed programs
# from there: they must find their data from the installed layout, and a user who may not write
# the program's data folder gets the comm settings file in their own configuration folder.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCPACK=... -P DebianPackage.cmake
# Exit 77 (skipped) where there is no dpkg.

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

# Runs a command; its exit code and output in <var>_rc and <var>_out (stdout and stderr).
function(run var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${var}_rc "${rc}" PARENT_SCOPE)
  set(${var}_out "${out}" PARENT_SCOPE)
endfunction()

function(expect_ok var what)
  if(NOT "${${var}_rc}" STREQUAL "0")
    fail("${what} failed (${${var}_rc}):\n${${var}_out}")
  endif()
endfunction()

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message("dpkg-deb is not installed: skipped")
  cmake_language(EXIT 77)
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(NOT DESKTOP_FILE_VALIDATE)
  fail("desktop-file-validate is not installed (scripts/setup installs desktop-file-utils)")
endif()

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
foreach(p libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6serialport6 libc6
          qt6-qpa-plugins)
  if(NOT depends_out MATCHES "(^|[ ,])${p}([ ,(]|$)")
    fail("the package does not depend on ${p}: ${depends_out}")
  endif()
endforeach()

# --- Unpacked into a scratch root ---
set(root ${WORK_DIR}/root)
run(unpack ${DPKG_DEB} -x ${debs} ${root})
expect_ok(unpack "dpkg-deb -x")
set(data ${root}/usr/share/quarvelta)
foreach(f usr/bin/quarvelta usr/bin/quarvelta-cli usr/share/quarvelta/Support/FaultErrCodes.txt
          usr/share/quarvelta/Support/CommErrCodes.txt usr/share/quarvelta/Help/QUARVELTA.html
          usr/share/applications/quarvelta.desktop
          usr/share/icons/hicolor/16x16/apps/quarvelta.png
          usr/share/icons/hicolor/48x48/apps/quarvelta.png
          usr/share/icons/hicolor/256x256/apps/quarvelta.png)
  if(NOT EXISTS ${root}/${f})
    fail("the package does not install ${f}")
  endif()
endforeach()

run(validate ${DESKTOP_FILE_VALIDATE} ${root}/usr/share/applications/quarvelta.desktop)
expect_ok(validate "desktop-file-validate")
if(NOT validate_out STREQUAL "")
  fail("desktop-file-validate has remarks:\n${validate_out}")
endif()

# --- Run from there: the data folder of the installed layout is the program directory ---
set(home ${WORK_DIR}/home)
file(MAKE_DIRECTORY ${home})
set(env ${CMAKE_COMMAND} -E env HOME=${home} XDG_CONFIG_HOME=${home}/.config LC_ALL=C)
run(read ${env} ${root}/usr/bin/quarvelta-cli --simulate read W690)
expect_ok(read "quarvelta-cli --simulate read W690")
if(NOT read_out MATCHES "^[0-9]+\n$")
  fail("quarvelta-cli --simulate read W690 printed: ${read_out}")
endif()
# The simulated board needs no settings; a port number does. The settings file of a missing
# one is made with its defaults before the port is opened (which then fails: no such device).
set(no_board QUARVELTA_COM1=${WORK_DIR}/no-such-device)
run(settings ${env} ${no_board} ${root}/usr/bin/quarvelta-cli read W690)
if(NOT settings_out MATCHES "Comm Port Error")
  fail("quarvelta-cli read W690 on a missing device printed: ${settings_out}")
endif()
if(NOT EXISTS ${data}/Support/RSPort.cfg)
  fail("the settings file was not written beside the installed Support files")
endif()
run(gui ${env} QT_QPA_PLATFORM=offscreen ${root}/usr/bin/quarvelta --simulate --quit-after 0.5)
expect_ok(gui "quarvelta --simulate (offscreen)")

# --- A user who may not write the program's data folder ---
file(REMOVE ${data}/Support/RSPort.cfg)
run(id id -u)
string(STRIP "${id_out}" uid)
if(uid STREQUAL "0")
  # Root may write anywhere: run as nobody, in a home of nobody's own.
  find_program(SETPRIV setpriv)
  if(NOT SETPRIV)
    fail("setpriv is needed to run the installed program as another user")
  endif()
  file(CHMOD ${home} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
       GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
  set(as_user ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups)
else()
  file(CHMOD ${data}/Support PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set(as_user "")
endif()
run(user ${as_user} ${env} ${root}/usr/bin/quarvelta-cli --simulate read W690)
run(usersettings ${as_user} ${env} ${no_board} ${root}/usr/bin/quarvelta-cli read W690)
file(CHMOD ${data}/Support PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
expect_ok(user "quarvelta-cli as a user who may not write ${data}")
if(NOT usersettings_out MATCHES "Comm Port Error")
  fail("quarvelta-cli read W690 as that user printed: ${usersettings_out}")
endif()
if(EXISTS ${data}/Support/RSPort.cfg)
  fail("the settings file was written into the installed data folder")
endif()
if(NOT EXISTS ${home}/.config/quarvelta/RSPort.cfg)
  fail("the settings file is not in the user's configuration folder")
endif()
file(READ ${home}/.config/quarvelta/RSPort.cfg settings)
if(NOT settings MATCHES "^1,9600")
  fail("unexpected settings file: ${settings}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
message("The package installs and runs from ${root}")
