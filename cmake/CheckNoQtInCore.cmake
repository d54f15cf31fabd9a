# Run as a build step before kmx_core compiles: core is plain C++ and must never include Qt.
file(GLOB_RECURSE core_files "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
foreach(f IN LISTS core_files)
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Q")
  if(hits)
    message(FATAL_ERROR "Qt include in core (core is plain C++, move this to src/gui): ${f}: ${hits}")
  endif()
endforeach()
