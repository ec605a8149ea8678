# Installs a build folder into an empty stage, as a package build does, and compares the files that
# land there with the committed list: a file missing from the install, or one that nobody listed,
# fails. Run by CTest; the stage stays for a look.
#   cmake -DBUILD_DIR=... -DSTAGE=... -DEXPECTED=... -P check-install.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (is the build complete?):\n${output}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
file(STRINGS ${EXPECTED} expected REGEX "^[^#]")
set(missing ${expected})
set(extra ${installed})
if(installed)
  list(REMOVE_ITEM missing ${installed})
endif()
if(expected)
  list(REMOVE_ITEM extra ${expected})
endif()
if(missing OR extra)
  list(JOIN missing "\n  " missing)
  list(JOIN extra "\n  " extra)
  message(FATAL_ERROR "The install differs from ${EXPECTED}\nmissing:\n  ${missing}\nnot listed:\n  ${extra}")
endif()
list(LENGTH installed count)
message("${count} files installed, as listed")
