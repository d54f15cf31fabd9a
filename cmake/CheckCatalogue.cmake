# Runs lupdate over the program's sources into a copy of the English catalogue and fails when the
# copy has an entry without a finished translation (a new or changed text) or an entry whose text
# is gone from the sources (obsolete, vanished). The committed catalogue is left as it is; update
# it with `cmake --build <build> --target update_translations` and translate what is unfinished.
file(MAKE_DIRECTORY ${WORK_DIR})
set(copy ${WORK_DIR}/kalomedrix_en.ts)
configure_file(${CATALOGUE} ${copy} COPYONLY)
execute_process(
  COMMAND ${LUPDATE} -tr-function-alias QT_TRANSLATE_NOOP+=KMX_TR -locations none
          -source-language de -target-language en -I ${CMAKE_CURRENT_LIST_DIR}/../src
          @${SOURCES_LIST} -ts ${copy}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}):\n${out}\n${err}")
endif()
file(READ ${copy} ts)
string(REGEX MATCHALL "<message>[^<]*<source>[^<]*</source>[^<]*<translation type=\"(unfinished|obsolete|vanished)\"" bad "${ts}")
# A text lupdate found no longer in the sources is marked vanished or obsolete even when it was
# translated; an untranslated one is unfinished.
string(REGEX MATCHALL "type=\"(unfinished|obsolete|vanished)\"" marks "${ts}")
list(LENGTH marks count)
if(count GREATER 0)
  string(REGEX REPLACE "<translation type=\"[a-z]+\"" "" lines "${bad}")
  message(FATAL_ERROR
    "${count} entr(y/ies) of translations/kalomedrix_en.ts unfinished or obsolete after lupdate:\n"
    "${bad}\nRun the update_translations target and translate them.")
endif()
message(STATUS "catalogue complete:\n${out}")
