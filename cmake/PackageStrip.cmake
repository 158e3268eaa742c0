# CPack pre-build script: strips the staged ELF files as Debian's dh_strip
# does, also removing the .comment and .note sections (compiler version
# strings that CPack's plain strip keeps and the package does not need).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_CORVANE_STRIP}" --remove-section=.comment --remove-section=.note
                            --strip-unneeded "${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS "stripped ${file}")
  endif()
endforeach()
