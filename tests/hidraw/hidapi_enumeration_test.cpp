#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "hidraw/hidapi_access.h"
#include "hidraw/hidraw_listing.h"

namespace {

// The bus, vendor and product of a HID device's uevent; anything else is no
// device of ours (a device going away may leave its attributes unreadable).
TEST(HidapiEnumeration, HidIdIsReadWholeOrNotAtAll) {
    const std::optional<HidId> logger = ParseHidId("0003:00002017:00000003");
    ASSERT_TRUE(logger);
    EXPECT_EQ(logger->bus, 0x0003u);
    EXPECT_EQ(logger->vendor, 0x2017u);
    EXPECT_EQ(logger->product, 0x0003u);
    for (const char* bad : {static_cast<const char*>(nullptr), "", "0003:00002017", "0003:00002017:00000003x", "bus"}) {
        EXPECT_FALSE(ParseHidId(bad)) << (bad ? bad : "(null)");
    }
}

// A sysfs tree of a test's own: hidraw nodes whose HID devices sit below a
// USB interface and device, as usbhid's do.
class FakeSysfs {
public:
    FakeSysfs() {
        char name[] = "/tmp/fake-sysfs-XXXXXX";
        root_ = mkdtemp(name);
        std::filesystem::create_directories(root_ + "/class/hidraw");
    }
    ~FakeSysfs() { std::filesystem::remove_all(root_); }
    const std::string& Root() const { return root_; }

    // A node whose HID device says `hidId`; its USB device, `usb`, has the
    // release `bcdDevice` unless that is empty. Returns the USB device's folder.
    std::string Node(const std::string& node, const std::string& hidId, const std::string& usb,
                     const std::string& bcdDevice) {
        const std::string usbFolder = root_ + "/devices/pci0000:00/usb1/" + usb;
        const std::string hid = usbFolder + "/" + usb + ":1.0/" + hidId.substr(0, 4) + ":0001." + node.substr(6);
        std::filesystem::create_directories(hid);
        std::ofstream(hid + "/uevent") << "DRIVER=hid-generic\nHID_ID=" << hidId << "\nHID_NAME=Data Logger\n";
        if (!bcdDevice.empty()) std::ofstream(usbFolder + "/bcdDevice") << bcdDevice << "\n";
        Link(node, hid);
        return usbFolder;
    }
    void Link(const std::string& node, const std::string& target) {
        std::filesystem::create_directories(root_ + "/class/hidraw/" + node);
        std::filesystem::create_directory_symlink(target, root_ + "/class/hidraw/" + node + "/device");
    }

private:
    std::string root_;
};

// Only the USB devices with the logger's vendor and product are listed,
// each with its release and USB device; a node whose files are gone (its
// device unplugged while it was listed) is passed over.
TEST(HidapiEnumeration, ListsTheLoggersHidrawNodesFromSysfs) {
    FakeSysfs sysfs;
    const std::string logger = sysfs.Node("hidraw0", "0003:00002017:00000003", "1-1", "0400");
    sysfs.Node("hidraw1", "0003:0000046D:0000C52B", "1-2", "1201");        // another vendor's
    sysfs.Node("hidraw2", "0005:00002017:00000003", "1-3", "0400");        // not on USB
    sysfs.Link("hidraw3", sysfs.Root() + "/devices/gone");                 // HID device gone
    sysfs.Node("hidraw4", "0003:00002017:00000003", "1-4", "");            // USB device going
    const std::string older = sysfs.Node("hidraw10", "0003:00002017:00000003", "1-5", "0310");

    std::vector<HidDeviceInfo> listed = ListHidrawDevices(DEVICE_VID, DEVICE_PID, sysfs.Root());
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, "/dev/hidraw0");
    EXPECT_EQ(listed[0].releaseNumber, 0x0400);
    EXPECT_EQ(listed[0].usbDevice, logger);
    EXPECT_EQ(listed[1].path, "/dev/hidraw10");
    EXPECT_EQ(listed[1].releaseNumber, 0x0310);
    EXPECT_EQ(listed[1].usbDevice, older);
    EXPECT_TRUE(ListHidrawDevices(DEVICE_VID, DEVICE_PID, sysfs.Root() + "/nothing").empty());
}

// With no logger on this machine the real realisation finds nothing and
// every operation on an unknown handle fails cleanly.
TEST(HidapiEnumeration, UnknownHandlesFailCleanly) {
    HidapiAccess access;
    const uint8_t report[REPORT_SIZE] = {0x01};
    EXPECT_EQ(access.WriteReport(12345, report).outcome, WriteOutcome::FailedAtOnce);
    EXPECT_EQ(access.WriteReportNoWait(12345, report), -1);
    uint8_t into[REPORT_SIZE];
    uint32_t count = 99;
    EXPECT_EQ(access.WaitRead(12345, into, count, READ_WAIT_MS), ReadOutcome::Completed);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(access.DeviceStillPresent("/dev/no-such-hidraw"));
    EXPECT_EQ(access.OpenForReading("/dev/no-such-hidraw"), INVALID_HID_HANDLE);
    access.Close(12345);
}

}  // namespace
