# Installation and packages.
#
#   cmake --install build --prefix /usr/local    bin/datesrt, bin/datesrt-clip,
#                                                share/man/man1/datesrt.1, datesrt-clip.1
#   cpack --config build/CPackConfig.cmake       datesrt_<version>_<arch>.deb
#   cpack --config build-windows/CPackConfig.cmake
#                                                datesrt-<version>-win64.zip (datesrt.exe,
#                                                datesrt-clip.exe, README, LICENSE, the
#                                                sample, the picture)
#   cpack --config build-static/CPackConfig.cmake (configured with -DDATESRT_STATIC_PIE=ON)
#                                                datesrt-<version>-linux-x86_64.tar.gz
#                                                (datesrt, datesrt-clip linked static-pie,
#                                                README, LICENSE, man/ with both manual
#                                                pages, the sample, the picture)
#
# The README goes along in both, so what it points to goes along too, at the same place beside
# it: the sample playlist as examples/00001.mpls, the picture as docs/burnt-in-date.png.
include(GNUInstallDirs)

if(WIN32)
    # The zip is the whole installation: unpacked, it is a folder holding the program, the
    # README and the licence, ready to run from a console.
    install(TARGETS datesrt datesrt-clip RUNTIME DESTINATION .)
    install(FILES README.md LICENSE DESTINATION .)
    install(FILES examples/00001.mpls DESTINATION examples)
    install(FILES docs/burnt-in-date.png DESTINATION docs)
elseif(DATESRT_STATIC_PIE)
    # The tarball, like the zip, is the whole installation: a folder with both programs, ready
    # to run from where it was unpacked, the manual pages for `man -l man/datesrt.1`.
    install(TARGETS datesrt datesrt-clip RUNTIME DESTINATION .)
    install(FILES README.md LICENSE DESTINATION .)
    install(FILES man/datesrt.1 man/datesrt-clip.1 DESTINATION man)
    install(FILES examples/00001.mpls DESTINATION examples)
    install(FILES docs/burnt-in-date.png DESTINATION docs)
else()
    install(TARGETS datesrt datesrt-clip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES man/datesrt.1 man/datesrt-clip.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES README.md cmake/debian/changelog "${CMAKE_CURRENT_BINARY_DIR}/copyright"
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES examples/00001.mpls DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
    install(FILES docs/burnt-in-date.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

    # The package's version is the one of its newest changelog entry, "datesrt (1.0.0) ...":
    # a release that bumps one without the other fails here rather than in lintian.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS cmake/debian/changelog LICENSE)
    file(STRINGS cmake/debian/changelog changelog_head LIMIT_COUNT 1)
    string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
    if(NOT changelog_head MATCHES "^datesrt \\(${version_pattern}\\) ")
        message(FATAL_ERROR "cmake/debian/changelog begins with \"${changelog_head}\", "
                            "not with version ${PROJECT_VERSION}")
    endif()

    # /usr/share/doc/datesrt/copyright in Debian's machine-readable format, made from LICENSE so
    # that the two never differ: the MIT text is the one Debian calls "Expat", and a licence
    # paragraph holds it indented by one space, its empty lines written " .".
    file(READ LICENSE license)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${license}")
    if(NOT copyright_line)
        message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line")
    endif()
    set(copyright_holder "${CMAKE_MATCH_1}")
    # The permission text: everything after the copyright line.
    string(FIND "${license}" "${copyright_line}" at)
    string(LENGTH "${copyright_line}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${license}" ${at} -1 permission)
    string(STRIP "${permission}" permission)
    string(REGEX REPLACE "\n\n" "\n.\n" permission "${permission}")
    string(REGEX REPLACE "\n" "\n " permission "${permission}")
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/copyright"
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: datesrt\n"
        "\n"
        "Files: *\n"
        "Copyright: ${copyright_holder}\n"
        "License: Expat\n"
        " ${permission}\n")
endif()

set(DATESRT_MAINTAINER "datesrt maintainers <maintainers@users.noreply.c-seed-c75a0372.example>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME datesrt)
set(CPACK_PACKAGE_VENDOR "datesrt")
set(CPACK_PACKAGE_CONTACT "${DATESRT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Line breaks are kept: the Debian control file shows the text as it is wrapped here.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "datesrt reads the movie playlist (MPLS) of an AVCHD camcorder, whose maker\n"
    "data holds the date and time at which every scene was recorded, and writes\n"
    "SRT subtitle files that show that date and time second by second: one for\n"
    "the whole playlist and one beside each clip, named after it, so that\n"
    "players show when each moment was filmed. Damaged or hostile playlists are\n"
    "refused before anything is written. Console messages are Japanese, in\n"
    "Shift_JIS.\n"
    "\n"
    "datesrt-clip reads the recording date and time that the camcorder wrote\n"
    "into every frame of a clip (.MTS, .m2ts) and writes the clip's SRT file\n"
    "from them, for clips whose playlist is gone.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "datesrt-${PROJECT_VERSION}-win64")
elseif(DATESRT_STATIC_PIE)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME "datesrt-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DATESRT_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION video)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # dpkg-shlibdeps (dpkg-dev) names the libraries the program links against (libc6 alone: see
    # DATESRT_PROGRAM_LINK_OPTIONS) with the versions this build needs. cpack looks for it when
    # it makes the package, so that one installed after configuring counts; without it
    # cpack-options.cmake lists the library unversioned.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)
    # Debian keeps manual pages and changelogs gzip-compressed; the plain files stay for
    # `cmake --install`.
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress-debian-docs.cmake)
endif()

include(CPack)
