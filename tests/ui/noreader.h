// A platform on which no reader is attached: no drives, no HID devices, no files.
#pragma once

#include "link/platform.h"

namespace cartrex::testing {

class NoReaderPlatform : public Platform {
public:
    NoReaderPlatform() { setPlatform(this); }
    ~NoReaderPlatform() override { setPlatform(nullptr); }

    std::vector<RemovableDrive> listRemovableDrives() override { return {}; }
    std::uint64_t mountedDevice(const std::string&) override { return 0; }
    long long readFileUncached(const std::string&, long long, void*, std::size_t) override {
        return -1;
    }
    long long writeFileThrough(const std::string&, const void*, std::size_t) override {
        return -1;
    }
    long long readUserFile(const std::string&, long long, void*, std::size_t) override {
        return -1;
    }
    long long writeUserFile(const std::string&, const void*, std::size_t) override { return -1; }
    std::vector<HidInterfaceInfo> hidEnumerate() override { return {}; }
    void* hidOpenPath(const std::string&) override { return nullptr; }
    void hidClose(void*) override {}
    int hidWriteReport(void*, const std::uint8_t*, std::size_t, int) override { return -1; }
    int hidReadReport(void*, std::uint8_t*, std::size_t, int) override { return -1; }
    void sleepMs(int) override {}
};

}  // namespace cartrex::testing
