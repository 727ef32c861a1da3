# Install rules and the Debian package (CPack). An installed or unpacked game finds its data
# beside its binary (games/../share/sword-duel), so it runs without --assets.
#   cmake --install BUILD --prefix STAGE   the game as a Linux desktop installs it
#   cpack --config BUILD/CPackConfig.cmake  sword-duel_VERSION_ARCH.deb
include(GNUInstallDirs)

set(sd_dist ${PROJECT_SOURCE_DIR}/dist/linux)
set(sd_gen ${CMAKE_BINARY_DIR}/dist)
set(sd_app_id net.swordduel.SwordDuel)
set(sd_font_file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(sd_font_copyright /usr/share/doc/fonts-dejavu-core/copyright)

# Games live in games/ (/usr/games and /usr/local/games are on Debian's PATH), their data in
# share/. A per-user install into ~/.local wants bin/ instead: -DSD_INSTALL_GAMESDIR=bin.
set(SD_INSTALL_GAMESDIR games CACHE STRING "Folder under the install prefix for the game's binary (games, or bin)")
install(TARGETS sword-duel RUNTIME DESTINATION ${SD_INSTALL_GAMESDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sword-duel/assets)
if(EXISTS ${sd_font_file})
  install(FILES ${sd_font_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/sword-duel/fonts)
else()
  message(STATUS "sword-duel: ${sd_font_file} not found (fonts-dejavu-core): the package carries no font")
endif()

# Texts with the version in them.
configure_file(${sd_dist}/${sd_app_id}.metainfo.xml ${sd_gen}/${sd_app_id}.metainfo.xml @ONLY)
configure_file(${sd_dist}/changelog.in ${sd_gen}/changelog @ONLY)
set(DEJAVU_COPYRIGHT "")
if(EXISTS ${sd_font_copyright})
  file(STRINGS ${sd_font_copyright} dejavu_lines)
  foreach(line IN LISTS dejavu_lines)
    if(line STREQUAL "")
      string(APPEND DEJAVU_COPYRIGHT " .\n")
    else()
      string(APPEND DEJAVU_COPYRIGHT " ${line}\n")
    endif()
  endforeach()
endif()
configure_file(${sd_dist}/copyright.in ${sd_gen}/copyright @ONLY)

# The manual page: its synopsis and options from the table that --help prints.
add_executable(make_manpage ${PROJECT_SOURCE_DIR}/tools/make_manpage.cpp ${PROJECT_SOURCE_DIR}/src/app/options.cpp ${SD_ENGINE_OBJECTS})
target_link_libraries(make_manpage PRIVATE sd_platform)
add_custom_command(OUTPUT ${sd_gen}/sword-duel.6
                   COMMAND make_manpage ${sd_dist}/sword-duel.6 ${PROJECT_VERSION} ${sd_gen}/sword-duel.6
                   DEPENDS make_manpage ${sd_dist}/sword-duel.6
                   COMMENT "Writing the manual page")

# Debian wants manual pages and changelogs compressed, without a time stamp in the gzip header.
find_program(SD_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${sd_gen}/sword-duel.6.gz ${sd_gen}/changelog.gz
                   COMMAND ${SD_GZIP} -9nkf ${sd_gen}/sword-duel.6 ${sd_gen}/changelog
                   DEPENDS ${sd_gen}/sword-duel.6 ${sd_gen}/changelog
                   COMMENT "Compressing the manual page and the changelog")

# Icons drawn by the game's own picture code from assets/ui/icon.json.
set(sd_icon_sizes 16 24 32 48 64 128 256 512)
add_executable(make_icons ${PROJECT_SOURCE_DIR}/tools/make_icons.cpp ${SD_ENGINE_OBJECTS})
target_link_libraries(make_icons PRIVATE sd_platform PkgConfig::SD_STB_TOOLS)
set(sd_icon_files)
foreach(size ${sd_icon_sizes})
  list(APPEND sd_icon_files ${sd_gen}/icons/sword-duel-${size}.png)
endforeach()
add_custom_command(OUTPUT ${sd_icon_files}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${sd_gen}/icons
                   COMMAND make_icons ${PROJECT_SOURCE_DIR}/assets ${sd_gen}/icons ${sd_icon_sizes}
                   DEPENDS make_icons ${PROJECT_SOURCE_DIR}/assets/ui/icon.json
                   COMMENT "Drawing the icons")
add_custom_target(sd_desktop_files ALL DEPENDS ${sd_icon_files} ${sd_gen}/sword-duel.6.gz ${sd_gen}/changelog.gz)

install(FILES ${sd_dist}/${sd_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${sd_gen}/${sd_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${sd_gen}/sword-duel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${sd_gen}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sword-duel)
install(FILES ${sd_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sword-duel)
foreach(size ${sd_icon_sizes})
  install(FILES ${sd_gen}/icons/sword-duel-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME sword-duel.png)
endforeach()

# The Debian package: dependencies worked out from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sword-duel)
set(CPACK_PACKAGE_VENDOR "The Sword Duel developers")
set(CPACK_PACKAGE_CONTACT "The Sword Duel developers <developers@sword-duel.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D sword-duel game played with swipes")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Swipe across the screen to slash in one of eight directions, evade to either
side or raise the shield, and answer the enemy's blow with the right swipe to
parry it. A run of perfect defences slows time and stuns the enemy. Stages
won pay money for helmets, armour, weapons and shields in the shop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /build/ /\\.git/)
# The package and CPack's work folder go into the build tree, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
