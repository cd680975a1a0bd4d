# What a Debian package of the game holds, and the package itself:
#   cmake --build build && (cd build && cpack -G DEB)
# The game and the room server in /usr/bin, a desktop entry, the icon (the
# die, drawn by packaging/icon/draw_icon.cpp at each size a desktop asks
# for), manual pages made from each program's --help, and a systemd unit
# for the server. The game needs no file of its own at run time: it draws
# its models and sounds in code, reads its fonts from fonts-dejavu-core, and
# keeps its data in the user's data folder.
include(GNUInstallDirs)

install(TARGETS snakes3d snakes3d-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/snakes3d.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/snakes3d-server.service" DESTINATION "lib/systemd/system")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/snakes3d")

# The icon at the hicolor theme's usual sizes, each drawn at its own size.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
add_executable(draw_icon "${PROJECT_SOURCE_DIR}/packaging/icon/draw_icon.cpp")
target_link_libraries(draw_icon PRIVATE s3d_flags PkgConfig::STB)
set(icon_files "")
foreach(size 16 22 24 32 48 64 128 256 512)
  set(icon "${PROJECT_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/snakes3d.png")
  add_custom_command(OUTPUT "${icon}"
                     COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/icons/hicolor/${size}x${size}/apps"
                     COMMAND draw_icon ${size} "${icon}"
                     DEPENDS draw_icon
                     COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND icon_files "${icon}")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# Manual pages from --help and --version, compressed as Debian keeps them.
set(man_files "")
foreach(page "snakes3d;6" "snakes3d-server;8")
  list(GET page 0 program)
  list(GET page 1 section)
  set(man "${PROJECT_BINARY_DIR}/man/${program}.${section}")
  add_custom_command(OUTPUT "${man}.gz"
                     COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/man"
                     COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${program}>" -DNAME=${program}
                             -DSECTION=${section} "-DOUT=${man}" -P "${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake"
                     COMMAND gzip -9 -n -f "${man}"
                     DEPENDS ${program} "${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake"
                     COMMENT "Writing the manual page of ${program}")
  list(APPEND man_files "${man}.gz")
  install(FILES "${man}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endforeach()
add_custom_target(package_files ALL DEPENDS ${icon_files} ${man_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME snakes3d)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Snakes3D")
set(CPACK_PACKAGE_CONTACT "Snakes3D developers <dev@snakes3d>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "snakes and ladders in 3D, against the computer or online")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two players throw a physical die by tapping the board, and their tokens climb ladders and are bitten by snakes. Play against the computer on one machine, or online through a room server (snakes3d-server, with a systemd unit).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages from the programs' own links, and the fonts the
# game draws its text with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
