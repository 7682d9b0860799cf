# Installs the logger's udev rule (logger_udev_rule) where udev reads it, at
# install time, when the prefix is known: logger_udev_rules_dir when the
# build was told one, else /usr/lib/udev/rules.d under the prefix /usr, else
# the rules.d of udev's own directory (logger_udev_dir).
if(logger_udev_rules_dir)
  set(rules_dir "${logger_udev_rules_dir}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(rules_dir /usr/lib/udev/rules.d)
else()
  set(rules_dir "${logger_udev_dir}/rules.d")
endif()
file(INSTALL DESTINATION "${rules_dir}" TYPE FILE FILES "${logger_udev_rule}")
