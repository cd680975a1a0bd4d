# Compile settings for the project's own code. Outside headers are included
# as system headers so that their warnings do not break -Werror.
add_library(s3d_flags INTERFACE)
target_compile_options(s3d_flags INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(s3d_flags INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
if(S3D_SANITIZE)
  target_compile_options(s3d_flags INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(s3d_flags INTERFACE -fsanitize=address,undefined)
endif()

# s3d_library(NAME DIRS dir... LINKS target...)
# One static library from every .cpp under the given folders (relative to
# src/). A folder set with no sources yet becomes an interface library, so
# the targets exist from the first day.
function(s3d_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC s3d_flags ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE s3d_flags ${ARG_LINKS})
  endif()
endfunction()
