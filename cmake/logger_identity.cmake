# The logger on the USB bus, as its device descriptor gives it (four hex
# digits each: idVendor, idProduct, bcdDevice), said here alone. The code's
# DEVICE_VID, DEVICE_PID and DEVICE_VERSION (hid/logger_identity.h), the udev
# rule and the permission hint that quotes it (hid/udev_rule.h), the AppStream
# metadata's modalias and the identity the scripts and the virtual machine's
# gadget loggers take (logger_identity.env) are made from it at configure time.
set(LOGGER_USB_VENDOR  2017)
set(LOGGER_USB_PRODUCT 0003)
set(LOGGER_USB_RELEASE 0400)

# The rule that gives the logged-in user the logger's hidraw node.
set(LOGGER_UDEV_RULE_FILE 70-datalogger-config.rules)
set(LOGGER_UDEV_RULE
    "KERNEL==\"hidraw*\", ATTRS{idVendor}==\"${LOGGER_USB_VENDOR}\", ATTRS{idProduct}==\"${LOGGER_USB_PRODUCT}\", TAG+=\"uaccess\"")
# Where the build puts the rule file; everything that installs or copies the
# rule takes it from here.
set(LOGGER_UDEV_RULE_PATH ${PROJECT_BINARY_DIR}/res/${LOGGER_UDEV_RULE_FILE})
