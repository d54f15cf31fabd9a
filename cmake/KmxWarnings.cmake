# Every target of the project gets the same warnings; KMX_WERROR turns them into errors (CI).
function(kmx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KMX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
