# Run by CPack in the staging directory before the Debian package is made: compresses every
# manual page with gzip -9n (no name or time stamp, so the package is reproducible), as Debian
# keeps them.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip failed on ${page}")
    endif()
endforeach()
