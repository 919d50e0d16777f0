// The shipped platform: mountinfo + sysfs for removable drives, O_DIRECT reads,
// write-through writes, hidapi (hidraw) for HID.
#pragma once

#include "link/platform.h"

namespace cartrex {

// The device's unit for uncached reads when nothing better is known.
constexpr std::size_t kDefaultSectorSize = 512;

// How one uncached read of length bytes at offset goes to the device: the range rounded
// out to whole sectors, straight into the caller's buffer when offset, length and buffer
// are already aligned, else through a bounce buffer of span bytes.
struct UncachedReadPlan {
    long long start;
    std::size_t span;
    bool direct;
};
UncachedReadPlan planUncachedRead(long long offset, std::size_t length, const void* buffer,
                                  std::size_t sectorSize);

class LinuxPlatform : public Platform {
public:
    // The paths are parameters so tests can feed a fixture tree. Volume names come from
    // udev's database (ID_FS_LABEL_ENC), else from the by-label links.
    explicit LinuxPlatform(std::string mountInfoPath = "/proc/self/mountinfo",
                           std::string sysfsRoot = "/sys",
                           std::string udevDataRoot = "/run/udev/data",
                           std::string byLabelDir = "/dev/disk/by-label");
    ~LinuxPlatform() override;

    std::vector<RemovableDrive> listRemovableDrives() override;
    std::uint64_t mountedDevice(const std::string& root) override;
    long long readFileUncached(const std::string& path, long long offset, void* dst,
                               std::size_t length) override;
    long long writeFileThrough(const std::string& path, const void* src,
                               std::size_t length) override;
    long long readUserFile(const std::string& path, long long offset, void* dst,
                           std::size_t length) override;
    long long writeUserFile(const std::string& path, const void* src,
                            std::size_t length) override;
    std::vector<HidInterfaceInfo> hidEnumerate() override;
    void* hidOpenPath(const std::string& path) override;
    void hidClose(void* handle) override;
    int hidWriteReport(void* handle, const std::uint8_t* data, std::size_t length,
                       int timeoutMs) override;
    int hidReadReport(void* handle, std::uint8_t* data, std::size_t length,
                      int timeoutMs) override;
    void sleepMs(int ms) override;

    // The logical sector size of the block device that holds path: what sysfs publishes for
    // it (the value BLKSSZGET gives), else BLKSSZGET on its device node, else 512.
    std::size_t logicalSectorSize(const std::string& path) const;

private:
    std::size_t sectorSizeOf(int fd) const;
    std::string volumeName(const std::string& deviceNumber, const std::string& source) const;

    std::string mountInfoPath_;
    std::string sysfsRoot_;
    std::string udevDataRoot_;
    std::string byLabelDir_;
};

}  // namespace cartrex
