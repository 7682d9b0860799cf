# Read by cpack before it packs. Without dpkg-shlibdeps, CPack would still
# write a Debian package, one that depends on nothing.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(logger_dpkg_shlibdeps dpkg-shlibdeps)
  if(NOT logger_dpkg_shlibdeps)
    message(FATAL_ERROR "dpkg-shlibdeps, which finds the package's dependencies, "
                        "is missing: install dpkg-dev (./scripts/setup.sh does)")
  endif()
endif()
