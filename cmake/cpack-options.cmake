# Read by cpack for each package it makes, at packaging time rather than when the build was
# configured: a tool installed in between is found.
if(CPACK_GENERATOR STREQUAL "DEB")
    # Without dpkg-shlibdeps, cpack keeps only the dependencies given here.
    find_program(DATESRT_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT DATESRT_DPKG_SHLIBDEPS)
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
    endif()
endif()
