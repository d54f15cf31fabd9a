# Run as a build step before kmx_core compiles: the folders of core are layers, and a folder
# includes only folders to its left in CORE_LAYERS (and itself). Every include against the order
# is named with its file and line, then the build stops.
set(CORE_LAYERS common device engine files display calibration params analysis control app)

file(GLOB_RECURSE core_files RELATIVE "${CORE_DIR}" "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
set(violations "")
foreach(f IN LISTS core_files)
  string(REGEX MATCH "^[^/]+" folder "${f}")
  list(FIND CORE_LAYERS "${folder}" own)
  if(own EQUAL -1)
    string(APPEND violations "\n  ${f}: the folder ${folder} has no place in the layer order"
                             " (add it to CORE_LAYERS in cmake/CheckCoreLayers.cmake)")
    continue()
  endif()
  file(STRINGS "${CORE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/.*$" "\\1" target "${line}")
    list(FIND CORE_LAYERS "${target}" other)
    if(other GREATER own)
      string(STRIP "${line}" line)
      string(APPEND violations "\n  ${f}: ${line} (${folder} is below ${target})")
    endif()
  endforeach()
endforeach()
if(violations)
  list(JOIN CORE_LAYERS " <- " order)
  message(FATAL_ERROR "Include against the layers of core (${order}):${violations}")
endif()
