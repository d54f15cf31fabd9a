# The package version in one place: project(VERSION) of the top-level CMakeLists.txt. Programs
# that show it link kmx_version and include "kmx_version.h"; CPack takes the same number.
configure_file(${CMAKE_CURRENT_LIST_DIR}/kmx_version.h.in
               ${PROJECT_BINARY_DIR}/generated/kmx_version.h @ONLY)
add_library(kmx_version INTERFACE)
target_include_directories(kmx_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
