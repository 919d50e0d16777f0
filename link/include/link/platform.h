// The operating-system services the device link needs, behind one interface, so the
// shipped Linux implementation and the simulated reader can be swapped process-wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cartrex {

// One mounted removable drive: root is the mount point with a trailing '/'.
struct RemovableDrive {
    std::string root;
    std::string volumeName;
};

// One HID interface present on the system.
struct HidInterfaceInfo {
    std::string path;   // what hidOpenPath takes
    int vendorId = 0;
    int productId = 0;
    int usagePage = 0;
    int usage = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Removable drives, sorted by root so the order is stable between calls.
    virtual std::vector<RemovableDrive> listRemovableDrives() = 0;
    // The device number of the filesystem mounted at root (a drive's root as listed above),
    // or 0 when root is not a mount point now. A drive that went away can leave its folder
    // behind, and a write there would land on the local disk instead of the reader.
    virtual std::uint64_t mountedDevice(const std::string& root) = 0;

    // Reads length bytes at offset straight from the device (never from a cache).
    // Returns the bytes read, or -1 when the file does not open or the read fails. Bytes of
    // dst between the count read and length may have been written (the rest of a sector).
    virtual long long readFileUncached(const std::string& path, long long offset,
                                       void* dst, std::size_t length) = 0;

    // Creates or truncates path and writes the bytes in one call; the bytes have reached
    // the device when the call returns. Returns the bytes written, -1 when it cannot open.
    virtual long long writeFileThrough(const std::string& path, const void* src,
                                       std::size_t length) = 0;

    // Ordinary cached access to the user's own files; same results as above.
    virtual long long readUserFile(const std::string& path, long long offset, void* dst,
                                   std::size_t length) = 0;
    virtual long long writeUserFile(const std::string& path, const void* src,
                                    std::size_t length) = 0;

    // HID interfaces present; the caller filters by ids and usages.
    virtual std::vector<HidInterfaceInfo> hidEnumerate() = 0;
    // Opens an interface for whole-report reads and writes; nullptr when it does not open.
    virtual void* hidOpenPath(const std::string& path) = 0;
    virtual void hidClose(void* handle) = 0;
    // Writes one output report; data[0] is the report id. Returns the bytes on the wire
    // (report id included), 0 on a time-out, -1 on an error.
    virtual int hidWriteReport(void* handle, const std::uint8_t* data, std::size_t length,
                               int timeoutMs) = 0;
    // Reads one input report into data with the report id in data[0] (0 for a device
    // without numbered reports). Returns the bytes delivered including that id byte,
    // 0 on a time-out, -1 on an error.
    virtual int hidReadReport(void* handle, std::uint8_t* data, std::size_t length,
                              int timeoutMs) = 0;

    virtual void sleepMs(int ms) = 0;
};

// The process-wide platform. Defaults to the Linux implementation.
Platform& platform();
// Installs another implementation (the simulator in tests); nullptr restores the default.
// The caller keeps ownership and must reset it before the object dies. The HID handles of
// the last search are closed on the outgoing platform first (the next search reopens),
// through the switch hook below.
void setPlatform(Platform* replacement);

// Called by setPlatform before the switch, while the outgoing platform still lives. The HID
// channel installs its reset here when it first opens anything, so handles are closed by
// the platform that opened them without this file depending on the channel.
using PlatformSwitchHook = void (*)();
void setPlatformSwitchHook(PlatformSwitchHook hook);

}  // namespace cartrex
