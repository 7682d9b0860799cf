# Writes the README's sections for the people who use the tool (not those who
# build or test it) as a file of its own, which the package installs as the
# tool's documentation: the opening paragraph and the sections below, in the
# README's order. A section renamed in the README without renaming it here
# fails the build rather than going missing from the documentation. "Trying
# it without a logger" is not one of them: the package holds neither the demo
# nor datalogger-cli-sim, which carry the stand-in firmware images.
#
# Usage: cmake -DREADME=<README.md> -DOUTPUT=<file> -P user_readme.cmake
set(user_sections
  "Using"
  "Troubleshooting"
  "Settings profiles"
  "The command line: `datalogger-cli`"
  "Installing"
  "Firmware images")

file(READ "${README}" text)
string(FIND "${text}" "\n\n" intro_start)
math(EXPR intro_start "${intro_start} + 2")
string(SUBSTRING "${text}" ${intro_start} -1 rest)
string(FIND "${rest}" "\n\n" intro_length)
string(SUBSTRING "${rest}" 0 ${intro_length} intro)
string(FIND "${text}" "\n" title_end)
string(SUBSTRING "${text}" 0 ${title_end} title)
set(guide "${title}\n\n${intro}\n\n")

foreach(section IN LISTS user_sections)
  string(FIND "${text}" "\n## ${section}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${README} has no section \"## ${section}\"")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 rest)
  # Up to the next section of the same level; its own ### subsections go with it.
  string(FIND "${rest}" "\n## " length)
  if(length EQUAL -1)
    set(body "${rest}")
  else()
    math(EXPR length "${length} + 1")
    string(SUBSTRING "${rest}" 0 ${length} body)
  endif()
  string(APPEND guide "${body}")
endforeach()
string(REGEX REPLACE "\n+$" "\n" guide "${guide}")
file(WRITE "${OUTPUT}" "${guide}")
