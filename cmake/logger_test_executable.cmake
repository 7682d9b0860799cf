# logger_add_test_executable(<name> SOURCES <file>... [LINK <library>...]
#                            [PROPERTIES <property> <value>...] [NO_DISCOVERY])
#
# A test program built as every test of ours is: with the project's warnings,
# and its GoogleTest cases registered with ctest one by one, each under its
# own name. Listing the cases runs the freshly linked program after each
# link, which a sanitizer build on a busy machine may not do within
# gtest_discover_tests' default 5 s: it gets a minute. PROPERTIES go to every
# case registered. NO_DISCOVERY is for a program that ctest runs through a
# wrapper of its own (an X server, a corpus folder) or that runs only inside
# the virtual machine: its cases are not registered.
function(logger_add_test_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_DISCOVERY" "" "SOURCES;LINK;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "logger_add_test_executable(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINK} logger_warnings)
  if(NOT arg_NO_DISCOVERY)
    if(arg_PROPERTIES)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${arg_PROPERTIES})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
