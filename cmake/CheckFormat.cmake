# Fails when a C++ file of the project differs from what clang-format makes of it, or when a
# tracked file holds a conflict marker.
file(GLOB_RECURSE files
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp
  ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Formatting differs; run: clang-format -i $(git ls-files '*.h' '*.cpp')")
endif()

# Fails when a tracked file holds a line that a merge leaves as a conflict marker, so an unresolved
# merge can never land.
find_program(GIT_EXE git)
if(GIT_EXE AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXE} grep -n -I -E "^(<<<<<<<( |$)|=======$|>>>>>>>( |$))"
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE markers RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    message(FATAL_ERROR "Conflict markers left in tracked files:\n${markers}")
  elseif(NOT rc EQUAL 1)
    message(FATAL_ERROR "git grep failed (${rc}) while looking for conflict markers")
  endif()
endif()
