# Manual pages and the package's changelog are installed compressed, as Debian wants them: with
# -9, and with -n so that no name or time stamp goes into the file and each build gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)

# Installs `source` (relative to the calling folder) as `<its name>.gz` into `destination`.
function(ondara_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${copy}
    COMMAND ${GZIP_PROGRAM} -n -9 -f ${copy}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    VERBATIM)
  add_custom_target(gzipped_${name} ALL DEPENDS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()
