# What each of our folders may include, checked file by file. Run as
#   cmake -DROOT=<source folder> -P check_includes.cmake
# It lists every include that breaks the rule and fails when there is one.
# (The build enforces the layers through staged include folders; this also
# catches what a path relative to the file, an outside library found on
# the system's include path, or one game folder reaching into another
# would let through, since the game is one library.)
#
# The game's folders include the platform headers, their own folder, the
# folders (or single headers) their row below names, and the standard
# library. src/frontend includes the platform headers, the engine's
# internals, its own folder and any outside library, but nothing of the
# game or the layers above it.
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P check_includes.cmake")
endif()

# The game's folders, lowest first, and what each may reach besides
# itself: a folder name allows all of it, a path one header. GameConfi.h is
# the game's settings, read everywhere, though it lives in board/.
set(game_dirs services models online board dice screens scenes)
# The save keeps the sound setting, which lives in the game's settings.
set(may_include_services board/GameConfi.h)
set(may_include_models "")
set(may_include_online services board/GameConfi.h)
# The turn controller sends the match's messages and drives the die.
set(may_include_board services online dice)
# The die raises the board's events, asks the turn cycle whether it may be
# thrown, and reads the settings and the board's calls out.
set(may_include_dice board/BoardEvents.h board/BoardLinks.h board/GameConfi.h board/TurnCycle.h)
# The screens steer the game they stand over.
set(may_include_screens services online board)
# The scene builders put everything together.
set(may_include_scenes services models online board dice screens)

# Single includes across the table, each with why it stands. "seam": the
# board's calls out to the screens, advertising and room script are
# gathered in one file by design.
set(exceptions
  "src/board/BoardLinks.cpp|screens/PauseMenuScript.h|seam"
)

set(frontend_prefixes platform engine frontend)
set(upper_prefixes app backends server ${game_dirs})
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

set(offences 0)
set(scanned 0)

# Whether `header` (a path under src/) is one a file of folder `dir` may include.
function(game_may_include dir header out)
  string(REGEX REPLACE "/.*" "" first "${header}")
  set(allowed FALSE)
  if(first STREQUAL "platform" OR first STREQUAL dir)
    set(allowed TRUE)
  else()
    foreach(entry IN LISTS may_include_${dir})
      if(entry STREQUAL first OR entry STREQUAL header)
        set(allowed TRUE)
      endif()
    endforeach()
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

foreach(dir IN LISTS game_dirs ITEMS frontend)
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
      set(header "${CMAKE_MATCH_2}")
      if(kind STREQUAL "<")
        set(close ">")
      else()
        set(close "\"")
      endif()
      string(REGEX REPLACE "/.*" "" first "${header}")
      set(allowed FALSE)
      set(why "")
      if(dir STREQUAL "frontend")
        if(header MATCHES "\\.\\.")
          set(why "a path relative to the file")
        elseif(kind STREQUAL "\"")
          list(FIND frontend_prefixes "${first}" found)
          if(NOT found EQUAL -1 AND header MATCHES "/")
            set(allowed TRUE)
          else()
            set(why "outside src/platform/, src/engine/ and src/frontend/")
          endif()
        else()
          list(FIND upper_prefixes "${first}" found)
          if(found EQUAL -1 OR NOT header MATCHES "/")
            set(allowed TRUE)  # an outside library
          else()
            set(why "a part of the game or of a layer above the front end")
          endif()
        endif()
      elseif(kind STREQUAL "<")
        list(FIND std_headers "${header}" found)
        if(NOT found EQUAL -1)
          set(allowed TRUE)
        else()
          set(why "outside src/platform/, the game's folders and the standard library")
        endif()
      elseif(header MATCHES "\\.\\." OR NOT header MATCHES "/")
        set(why "outside src/platform/, the game's folders and the standard library")
      else()
        list(FIND game_dirs "${first}" found)
        if(first STREQUAL "platform" OR NOT found EQUAL -1)
          game_may_include(${dir} "${header}" allowed)
          if(NOT allowed)
            foreach(exception IN LISTS exceptions)
              if(exception MATCHES "^src/${dir}/[^|]*\\|" AND exception MATCHES "^${shown}\\|${header}\\|")
                set(allowed TRUE)
              endif()
            endforeach()
          endif()
          if(NOT allowed)
            set(why "src/${dir}/ may not include src/${first}/ (see the table in this check)")
          endif()
        else()
          set(why "outside src/platform/, the game's folders and the standard library")
        endif()
      endif()
      if(NOT allowed)
        message("${shown}: includes ${kind}${header}${close}, ${why}")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) break the layer rule")
endif()
message("include rule: ${scanned} files of the game's folders and the front end include only what they may")
