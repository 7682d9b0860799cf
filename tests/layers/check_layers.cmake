cmake_minimum_required(VERSION 3.25)

# Which folders of src/ each folder's files may include, bottom up. The build
# enforces the same through each library's include roots; this says it as a
# rule that fails with the offending lines, also for a header that no source
# of its own library happens to include.
set(may_include_platform platform)
set(may_include_hid      platform hid)
set(may_include_hidraw   platform hid hidraw)
set(may_include_params   platform hid params)
set(may_include_upgrade  platform hid params upgrade)
set(may_include_dialog   platform hid params upgrade dialog)
set(may_include_app      platform hid params upgrade dialog app)
set(may_include_profile  platform hid params upgrade dialog profile)
set(may_include_sim      platform hid params upgrade sim)
set(may_include_cli      platform hid hidraw params upgrade dialog app profile sim cli)
set(may_include_ui       platform hid hidraw params upgrade dialog app profile sim ui)

# What a folder may not include although its layer is allowed: the front ends
# learn from the dialog's typed events and requests, never from the link's
# state or the dialog's tick.
set(may_not_include_cli  hid/link_state.h dialog/loop/)
set(may_not_include_ui   hid/link_state.h dialog/loop/)

set(offences "")
file(GLOB folders RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    continue()
  endif()
  if(NOT DEFINED may_include_${folder})
    string(APPEND offences "src/${folder}/ has no place among the layers\n")
    continue()
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      if(NOT included IN_LIST may_include_${folder})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(APPEND offences "${shown}: ${line} (src/${folder}/ may include only ${may_include_${folder}})\n")
      endif()
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" path "${line}")
      foreach(forbidden IN LISTS may_not_include_${folder})
        string(FIND "${path}" "${forbidden}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
          string(APPEND offences "${shown}: ${line} (src/${folder}/ may not include ${forbidden})\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Includes against the layers:\n${offences}")
endif()
