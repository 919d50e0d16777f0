// The platform interface served in process: simulated drives (readers and plain ones),
// the reader's HID interface, user files on the real filesystem, and a countable sleep.
#pragma once

#include "link/platform.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cartrex::sim {

class ReaderModel;

class SimPlatform : public Platform {
public:
    SimPlatform();
    ~SimPlatform() override;

    // A reader's drive at root (trailing '/'); its HID interface follows the reader's state.
    void addReader(ReaderModel& reader, const std::string& root = "/media/sim0/");
    // A drive that is not a reader, holding the given files (for drive-walk tests).
    // A drive that is not removable is never listed, but its files can still be opened.
    void addPlainDrive(const std::string& root, const std::string& volumeName,
                       std::map<std::string, std::vector<std::uint8_t>> files = {},
                       bool removable = true);
    void setPlainFile(const std::string& root, const std::string& name,
                      std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> plainFile(const std::string& root, const std::string& name) const;
    // Another HID interface that is not the reader (it never answers).
    void addHidInterface(const HidInterfaceInfo& info);

    // Platform-side faults. The drive at root loses its mount after that many more command-
    // file writes (0: at once) while its folder stays, as with a fixed mount point: it leaves
    // the drive list, and files written under root land in the folder left behind.
    void unmountAfterWrites(const std::string& root, long writes);
    std::vector<std::string> filesLeftBehind(const std::string& root) const;
    // Reads of this file of a reader's drive deliver at most limit bytes (0: no limit).
    void cutReads(const std::string& name, std::size_t limit);
    // The reader's HID interface is listed but does not open (no permission).
    void denyReaderHid(bool deny);
    // The answer to this output report (1 = the first one to a reader) comes after the
    // exchange's time-out: the read that waits for it times out, the answer stays queued.
    void delayHidAnswerTo(long outputReport);

    void setRealSleep(bool real);
    long long sleptMs() const;
    long sleepCalls() const;
    // Device-file opens per drive root, so tests can see which drives were touched.
    long opensOf(const std::string& root) const;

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

    static constexpr int kReaderUsagePage = 0xFF00;
    static constexpr int kReaderUsage = 0x01;

private:
    struct Drive {
        std::string root;
        std::string volumeName;
        ReaderModel* reader = nullptr;
        std::map<std::string, std::vector<std::uint8_t>> files;
        bool removable = true;
        std::uint64_t device = 0;
        bool mounted = true;
        long writesUntilUnmount = -1;
        std::map<std::string, std::vector<std::uint8_t>> leftBehind;
    };
    struct HidHandle {
        ReaderModel* reader = nullptr;  // nullptr: an interface that never answers
    };
    Drive& addDrive(Drive drive);
    Drive* driveFor(const std::string& path, std::string& name);
    void countCommandWrite(Drive& drive);
    // The reader behind an open handle; false for a handle that is not open.
    bool readerFor(void* handle, ReaderModel*& reader);

    mutable std::mutex mutex_;
    std::vector<Drive> drives_;
    std::vector<HidInterfaceInfo> otherHid_;
    std::vector<HidHandle*> handles_;
    std::map<std::string, long> opens_;
    std::map<std::string, std::size_t> readLimits_;
    bool denyReaderHid_ = false;
    long readerHidWrites_ = 0;
    long delayedAnswerTo_ = -1;
    bool missNextRead_ = false;
    bool realSleep_ = false;
    long long sleptMs_ = 0;
    long sleepCalls_ = 0;
};

}  // namespace cartrex::sim
