# Writes a manual page from a program's own --help and --version, so the
# page never says other than the program does.
#   cmake -DPROGRAM=path -DNAME=snakes3d -DSECTION=6 -DOUT=snakes3d.6 -P ManPage.cmake
# --help's first line is the summary ("NAME: summary" or "Name: summary"),
# "Usage:" the synopsis, and each option with its description a tagged
# paragraph.
cmake_policy(SET CMP0007 NEW)
foreach(var PROGRAM NAME SECTION OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE help_status)
execute_process(COMMAND "${PROGRAM}" --version OUTPUT_VARIABLE version RESULT_VARIABLE version_status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT help_status EQUAL 0 OR NOT version_status EQUAL 0)
  message(FATAL_ERROR "ManPage.cmake: ${PROGRAM} --help or --version failed")
endif()

# roff: backslashes escaped, hyphens kept as hyphens (so options can be
# copied), and no line may start with a control character.
function(roff text out)
  string(REPLACE "@SEMICOLON@" ";" text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Semicolons would split CMake's lists: held apart until written.
string(REPLACE ";" "@SEMICOLON@" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
list(POP_FRONT lines summary)
string(REGEX REPLACE "^[^:]*: *" "" summary "${summary}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")
roff("${summary}" summary)
string(REGEX REPLACE "^[^ ]+ " "" version_number "${version}")

# The date honours SOURCE_DATE_EPOCH, for builds that repeat byte for byte.
string(TIMESTAMP month "%B %Y" UTC)
string(TOUPPER "${NAME}" upper)
set(page ".TH ${upper} ${SECTION} \"${month}\" \"${NAME} ${version_number}\" \"Snakes3D\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n")

set(options "")
set(in_options FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Usage: *[^ ]+(.*)$")
    roff("${CMAKE_MATCH_1}" rest)
    string(APPEND page ".SH SYNOPSIS\n.B ${NAME}\n${rest}\n")
  elseif(line MATCHES "^Options:")
    set(in_options TRUE)
    string(APPEND page ".SH OPTIONS\n")
  elseif(in_options AND line MATCHES "^  ([^ ].*)$")
    # "  --name VALUE   description" or the name alone, the description on
    # the lines below.
    set(entry "${CMAKE_MATCH_1}")
    if(entry MATCHES "^([^ ]+( [^ ]+)*)  +(.*)$")
      roff("${CMAKE_MATCH_1}" tag)
      roff("${CMAKE_MATCH_3}" text)
      string(APPEND page ".TP\n.B ${tag}\n${text}\n")
    else()
      roff("${entry}" tag)
      string(APPEND page ".TP\n.B ${tag}\n")
    endif()
  elseif(in_options AND line MATCHES "^ +([^ ].*)$")
    roff("${CMAKE_MATCH_1}" text)
    string(APPEND page "${text}\n")
  endif()
endforeach()
string(APPEND page ".SH VERSION\n${version_number}\n")
file(WRITE "${OUT}" "${page}")
