# Writes a manual page from a program's --help text and a hand-written part,
# so that the page and the program's own help list the same options.
#   cmake -DPROGRAM=<built program> | -DHELP_FILE=<text in --help's form>
#         -DNAME=<name> -DVERSION=<version> -DEXTRA=<page part> -DOUTPUT=<page>
#         -P manpage.cmake
# EXTRA's first line is the one-line summary of the NAME section; the rest is
# roff appended after OPTIONS (EXIT STATUS, EXAMPLES, FILES, SEE ALSO, ...).

if(DEFINED PROGRAM)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
  endif()
else()
  file(READ ${HELP_FILE} help)
endif()
# Defaults that depend on the machine the page is built on.
string(REGEX REPLACE "(default:[ \n]+)[0-9]+,([ \n]+the)" "\\1\\2"
       help "${help}")
if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "/")
  string(REPLACE "$ENV{HOME}/" "~/" help "${help}")
endif()

# roff: a backslash is \e, a line may not start with a dot or a quote, and
# hyphens in options are minus signs so that they can be searched and pasted.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(roff_option out text)
  roff_text(text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "\\fB${text}\\fR" PARENT_SCOPE)
endfunction()

file(STRINGS ${EXTRA} extra_lines)
list(GET extra_lines 0 summary)
file(READ ${EXTRA} extra)
string(REGEX REPLACE "^[^\n]*\n" "" extra "${extra}")

string(TOUPPER ${NAME} title)
set(page ".TH ${title} 1 \"\" \"${NAME} ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n")

string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(part usage)
set(entries "")
foreach(line IN LISTS lines)
  if(part STREQUAL "usage")
    if(line MATCHES "^(Usage: +)?(${NAME}.*)$")
      roff_text(synopsis "${CMAKE_MATCH_2}")
      string(REPLACE "-" "\\-" synopsis "${synopsis}")
      string(APPEND page ".SH SYNOPSIS\n.nf\n${synopsis}\n.fi\n")
      continue()
    endif()
    set(part description)
    string(APPEND page ".SH DESCRIPTION\n")
  endif()
  if(line MATCHES "^(Options|Arguments):$")
    string(TOUPPER "${CMAKE_MATCH_1}" heading)
    string(APPEND page ".SH ${heading}\n")
    set(part entries)
  elseif(part STREQUAL "description")
    if(line STREQUAL "")
      string(APPEND page ".PP\n")
    else()
      roff_text(text "${line}")
      string(APPEND page "${text}\n")
    endif()
  elseif(line MATCHES "^  ([^ ].*[^ ]|[^ ])  +([^ ].*)$")
    # An entry: the option or argument, then its text after two spaces or more.
    roff_option(term "${CMAKE_MATCH_1}")
    roff_text(text "${CMAKE_MATCH_2}")
    string(APPEND page ".TP\n${term}\n${text}\n")
  elseif(line MATCHES "^ +([^ ].*)$")
    # The entry's text, wrapped onto another line.
    roff_text(text "${CMAKE_MATCH_1}")
    string(APPEND page "${text}\n")
  endif()
endforeach()
string(APPEND page "${extra}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
if(DEFINED GZIP_OUTPUT)
  file(ARCHIVE_CREATE OUTPUT ${GZIP_OUTPUT} PATHS ${OUTPUT} FORMAT raw COMPRESSION GZip)
endif()
