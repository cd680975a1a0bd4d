# The game's folders include only the platform headers, their own folders
# and the standard library. Run as
#   cmake -DROOT=<source folder> -P check_includes.cmake
# It lists every include that breaks the rule and fails when there is one.
# (The build enforces the same through the game's staged include folder; this
# also catches what a path relative to the file, or an outside library found
# on the system's include path, would let through.)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check_includes.cmake")
endif()

set(game_dirs board dice screens online services scenes)
set(std_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
  execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
  iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream
  system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
  variant vector version)
set(own_prefixes platform ${game_dirs})
list(JOIN game_dirs ", " shown_dirs)

set(offences 0)
set(scanned 0)
foreach(dir IN LISTS game_dirs)
  file(GLOB_RECURSE files "${ROOT}/src/${dir}/*.h" "${ROOT}/src/${dir}/*.hh" "${ROOT}/src/${dir}/*.hpp"
       "${ROOT}/src/${dir}/*.cpp" "${ROOT}/src/${dir}/*.cc" "${ROOT}/src/${dir}/*.inl")
  foreach(file IN LISTS files)
    math(EXPR scanned "${scanned} + 1")
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
        message("${shown}: an include this check cannot read: ${line}")
        math(EXPR offences "${offences} + 1")
        continue()
      endif()
      set(kind "${CMAKE_MATCH_1}")
      if(kind STREQUAL "<")
        set(close ">")
      else()
        set(close "\"")
      endif()
      set(header "${CMAKE_MATCH_2}")
      set(allowed FALSE)
      if(kind STREQUAL "<")
        list(FIND std_headers "${header}" found)
        if(NOT found EQUAL -1)
          set(allowed TRUE)
        endif()
      elseif(NOT header MATCHES "\\.\\.")
        string(REGEX REPLACE "/.*" "" first "${header}")
        list(FIND own_prefixes "${first}" found)
        if(NOT found EQUAL -1 AND header MATCHES "/")
          set(allowed TRUE)
        endif()
      endif()
      if(NOT allowed)
        message("${shown}: includes ${kind}${header}${close}, outside src/platform/, the game's "
                "folders (${shown_dirs}) and the standard library")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) break the game's layer rule")
endif()
message("include rule: ${scanned} files of the game's folders include only what they may")
