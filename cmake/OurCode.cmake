# Compile settings for the project's own code. Outside headers are included
# as system headers so that their warnings never stop the build.
option(S3D_WERROR "Treat compiler warnings as errors (./check and CI turn it on)" OFF)

add_library(s3d_flags INTERFACE)
target_compile_options(s3d_flags INTERFACE -Wall -Wextra)
if(S3D_WERROR)
  target_compile_options(s3d_flags INTERFACE -Werror)
endif()
target_compile_definitions(s3d_flags INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
if(S3D_SANITIZE)
  target_compile_options(s3d_flags INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(s3d_flags INTERFACE -fsanitize=address,undefined)
endif()

# The layers see each other only through include folders staged in the build
# tree: each holds links to just the folders (or headers) a layer may use, so
# an include across a layer's edge fails to compile instead of passing
# unnoticed. The real sources stay where they are.
set(S3D_STAGED_INCLUDES "${PROJECT_BINARY_DIR}/include")

# s3d_stage(VIEW path...)
# Links each path (relative to src/) into include/VIEW/, same relative path.
function(s3d_stage view)
  foreach(path IN LISTS ARGN)
    set(link "${S3D_STAGED_INCLUDES}/${view}/${path}")
    get_filename_component(parent "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    set(target "${PROJECT_SOURCE_DIR}/src/${path}")
    if(IS_SYMLINK "${link}")
      file(READ_SYMLINK "${link}" current)
      if(current STREQUAL target)
        continue()
      endif()
      file(REMOVE "${link}")  # a build folder reused for a moved source tree
    endif()
    file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
  endforeach()
endfunction()

# s3d_sources(OUT dir... [EXCLUDE file...])
# Every .cpp under the folders (relative to src/), less the excluded files.
function(s3d_sources out)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/src/${file}")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# s3d_library(NAME [SOURCES file...] [DIRS dir...] [LINKS target...])
# A static library of our code from the files given and every .cpp under the
# folders (relative to src/), linked PUBLIC to LINKS; with no sources yet it
# is an interface library, so that the target exists from the first day.
# Include folders are the caller's choice (a staged view, or src/ PRIVATE).
function(s3d_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DIRS;LINKS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_DIRS)
    s3d_sources(found DIRS ${ARG_DIRS})
    list(APPEND sources ${found})
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC s3d_flags ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE s3d_flags ${ARG_LINKS})
  endif()
endfunction()

# PUBLIC or INTERFACE, whichever a library made by s3d_library takes.
function(s3d_scope name out)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(${out} INTERFACE PARENT_SCOPE)
  else()
    set(${out} PUBLIC PARENT_SCOPE)
  endif()
endfunction()
