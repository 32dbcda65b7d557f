#include "port_map.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using tarvex::link::devicePathFromPortsText;

TEST(PortsFile, MapsComNumbersToDevices) {
    struct Case { const char* text; int port; const char* device; };
    const Case cases[] = {
        {"", 1, "/dev/ttyS0"},
        {"", 3, "/dev/ttyS2"},
        {"[Ports]\nCOM3=/dev/ttyUSB0\n", 3, "/dev/ttyUSB0"},
        {"[Ports]\nCOM3=/dev/ttyUSB0\n", 4, "/dev/ttyS3"},
        {"[ports]\r\n  com3 = /dev/serial/by-id/usb-X_Y-if00 \r\n", 3, "/dev/serial/by-id/usb-X_Y-if00"},
        {"[Ports]\nCOM3=\"/dev/ttyACM0\"\n", 3, "/dev/ttyACM0"},
        {"[Other]\nCOM3=/dev/ttyUSB0\n", 3, "/dev/ttyS2"},             // another section
        {"[Ports]\n; COM3=/dev/ttyUSB0\n", 3, "/dev/ttyS2"},           // a comment
        {"[Ports]\nCOM30=/dev/ttyUSB0\n", 3, "/dev/ttyS2"},            // another port
        {"[Ports]\nCOM3=/dev/a\nCOM3=/dev/b\n", 3, "/dev/a"},          // the first line counts
        {"[Ports]\nCOM3=ttyUSB0\n", 3, ""},                            // relative: refused
        {"[Ports]\nCOM3=\n", 3, ""},
        {"", 0, ""},
        {"", 129, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " COM" + std::to_string(c.port));
        EXPECT_EQ(devicePathFromPortsText(c.text, c.port), c.device);
    }
}

// The user's map counts before the one beside the library, entry by entry; a bad entry in the
// user's map refuses the port rather than fall back to another device.
TEST(PortsFile, TheUsersMapComesFirst) {
    using tarvex::link::PortSource;
    struct Case {
        const char* user;
        const char* library;
        int port;
        PortSource source;
        const char* device;
    };
    const Case cases[] = {
        {"", "", 2, PortSource::SystemDefault, "/dev/ttyS1"},
        {"[Ports]\nCOM2=/dev/ttyUSB1\n", "[Ports]\nCOM2=/dev/ttyUSB0\n", 2, PortSource::UserMap, "/dev/ttyUSB1"},
        {"[Ports]\nCOM3=/dev/ttyUSB1\n", "[Ports]\nCOM2=/dev/ttyUSB0\n", 2, PortSource::LibraryMap, "/dev/ttyUSB0"},
        {"[Ports]\nCOM2=ttyUSB1\n", "[Ports]\nCOM2=/dev/ttyUSB0\n", 2, PortSource::Unusable, ""},
        {"[Other]\nCOM2=/dev/ttyUSB1\n", "", 2, PortSource::SystemDefault, "/dev/ttyS1"},
        {"[Ports]\nCOM2=/dev/ttyUSB1\n", "", 129, PortSource::Unusable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " | " + c.library);
        std::string device = "stale";
        EXPECT_EQ(tarvex::link::devicePathFromMaps(c.user, c.library, c.port, device), c.source);
        EXPECT_EQ(device, c.device);
    }
}

// The library's map is the system's file only for the library in the folder it was installed
// into (also when reached through a link); a build tree's or a copied library keeps the file
// beside it, so tests and unpacked copies never read the administrator's map.
TEST(PortsFile, TheSystemMapBelongsToTheInstalledLibrary) {
    namespace fs = std::filesystem;
    const fs::path dir = testsupport::FreshCaseFolder("portmap");
    fs::create_directories(dir / "lib");
    fs::create_directories(dir / "copy");
    fs::create_directory_symlink(dir / "lib", dir / "link");
    const std::string lib = (dir / "lib").string() + "/";
    const std::string copy = (dir / "copy").string() + "/";
    const std::string link = (dir / "link").string() + "/";
    const std::string system = "/etc/tarvex/TarvexDll.ini";
    struct Case { std::string library, installed, systemMap, expected; };
    const Case cases[] = {
        {lib, lib, system, system},
        {link, lib, system, system},
        {lib, (dir / "lib").string(), system, system},      // no trailing '/'
        {copy, lib, system, copy + "TarvexDll.ini"},
        {lib, (dir / "missing").string(), system, lib + "TarvexDll.ini"},
        {lib, lib, "", lib + "TarvexDll.ini"},               // no system map (Windows)
        {lib, "", system, lib + "TarvexDll.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library + " installed " + c.installed);
        EXPECT_EQ(tarvex::link::libraryPortsFilePath(c.library, c.installed, c.systemMap), c.expected);
    }
    fs::remove_all(dir);
}
