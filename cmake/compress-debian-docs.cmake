# Run by CPack in the staging directory before the Debian package is made: compresses every
# manual page and the changelog with gzip -9n (no name or time stamp, so the package is
# reproducible), as Debian keeps them. The copyright file stays plain: Debian wants it so.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[1-9]")
file(GLOB_RECURSE changelogs "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog")
foreach(file IN LISTS pages changelogs)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip failed on ${file}")
    endif()
endforeach()
