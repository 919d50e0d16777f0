// A small in-memory Platform for the device-link tests: files by path, removable drives,
// HID interfaces that answer identification reports, and a record of every call.
#pragma once

#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/carttransport.h"
#include "link/devicelink.h"
#include "link/hidchannel.h"
#include "link/platform.h"

namespace cartrex::test {

using Bytes = std::vector<std::uint8_t>;

// The independent CRC-16/XMODEM. Not boost::crc_xmodem_type: Boost defines that one with
// the reflected polynomial 0x8408, which gives 0x0C73 for "123456789" instead of 0x31C3.
using XmodemReference = boost::crc_optimal<16, 0x1021, 0, 0, false, false>;

struct FileRead {
    std::string path;
    long long offset;
    std::size_t length;
};

struct FileWrite {
    std::string path;
    Bytes bytes;
};

struct FakeHid {
    std::map<std::uint8_t, Bytes> answers;  // command byte -> 64-byte input report
    bool silent = false;                    // every read times out
    int readResult = 0;                     // when nonzero, every read returns this as is
    int writeResult = 0;                    // the same for writes
    std::set<std::uint8_t> late;            // commands whose answer comes after the time-out
    bool missNextRead = false;
    std::deque<Bytes> pending;
    std::vector<Bytes> wire;                // output reports as written, id byte included
    bool closed = false;
};

class FakePlatform : public Platform {
public:
    std::vector<RemovableDrive> drives;
    std::map<std::string, std::uint64_t> mounts;  // root -> device mounted there
    std::map<std::string, Bytes> files;
    bool failWrites = false;
    // Called after each command-file write, so a test can play the reader's answer.
    std::function<void(FakePlatform&, const Bytes&)> onCommand;
    std::vector<FileRead> uncachedReads;
    std::vector<FileWrite> writes;  // write-through writes (the command file)
    std::vector<std::string> otherAccess;  // user-file calls

    std::vector<HidInterfaceInfo> interfaces;
    std::map<std::string, std::shared_ptr<FakeHid>> devices;  // by path
    int enumerations = 0;
    std::vector<std::string> opened;
    std::vector<std::size_t> readRequests;  // lengths asked by reads that wait for an answer
    int polls = 0;                          // reads with a time-out of 0

    // A reader drive at root whose K-DRIVER.DMP holds block at 8192 and answer at 0.
    void addReaderDrive(const std::string& root, const Bytes& block, const Bytes& answer = {},
                        const std::string& volume = "READER") {
        drives.push_back(RemovableDrive{root, volume});
        mounts[root] = 0x800 + 16 * drives.size();
        Bytes file(8192 + block.size(), 0);
        std::copy(answer.begin(), answer.end(), file.begin());
        std::copy(block.begin(), block.end(), file.begin() + 8192);
        files[root + "K-DRIVER.DMP"] = file;
    }

    std::shared_ptr<FakeHid> addHid(const std::string& path, int vid = 0x0483, int pid = 0x5750) {
        interfaces.push_back(HidInterfaceInfo{path, vid, pid, 0xFF00, 1});
        auto device = std::make_shared<FakeHid>();
        devices[path] = device;
        return device;
    }

    std::vector<FileWrite> writesTo(const std::string& path) const {
        std::vector<FileWrite> out;
        for (const auto& w : writes) if (w.path == path) out.push_back(w);
        return out;
    }

    std::vector<RemovableDrive> listRemovableDrives() override { return drives; }
    std::uint64_t mountedDevice(const std::string& root) override {
        auto it = mounts.find(root);
        return it == mounts.end() ? 0 : it->second;
    }

    long long readFileUncached(const std::string& path, long long offset, void* dst,
                               std::size_t length) override {
        uncachedReads.push_back(FileRead{path, offset, length});
        return copyOut(path, offset, dst, length);
    }
    long long writeFileThrough(const std::string& path, const void* src,
                               std::size_t length) override {
        if (failWrites) return -1;
        const auto* bytes = static_cast<const std::uint8_t*>(src);
        writes.push_back(FileWrite{path, Bytes(bytes, bytes + length)});
        files[path] = writes.back().bytes;
        if (onCommand) onCommand(*this, writes.back().bytes);
        return static_cast<long long>(length);
    }
    long long readUserFile(const std::string& path, long long offset, void* dst,
                           std::size_t length) override {
        otherAccess.push_back("read " + path);
        return copyOut(path, offset, dst, length);
    }
    long long writeUserFile(const std::string& path, const void* src, std::size_t length) override {
        otherAccess.push_back("write " + path);
        if (failWrites) return -1;
        const auto* bytes = static_cast<const std::uint8_t*>(src);
        files[path] = Bytes(bytes, bytes + length);
        return static_cast<long long>(length);
    }

    std::vector<HidInterfaceInfo> hidEnumerate() override {
        ++enumerations;
        return interfaces;
    }
    void* hidOpenPath(const std::string& path) override {
        auto it = devices.find(path);
        if (it == devices.end()) return nullptr;
        opened.push_back(path);
        return it->second.get();
    }
    void hidClose(void* handle) override { static_cast<FakeHid*>(handle)->closed = true; }
    int hidWriteReport(void* handle, const std::uint8_t* data, std::size_t length,
                       int timeoutMs) override {
        auto* device = static_cast<FakeHid*>(handle);
        device->wire.emplace_back(data, data + length);
        if (device->writeResult != 0) return device->writeResult;
        if (length > 1) {
            auto answer = device->answers.find(data[1]);
            if (answer != device->answers.end()) device->pending.push_back(answer->second);
            device->missNextRead = device->late.count(data[1]) != 0;
        }
        return static_cast<int>(length);
    }
    int hidReadReport(void* handle, std::uint8_t* data, std::size_t length,
                      int timeoutMs) override {
        auto* device = static_cast<FakeHid*>(handle);
        if (timeoutMs > 0) {
            readRequests.push_back(length);
        } else {
            ++polls;
        }
        if (device->readResult != 0) return device->readResult;
        if (device->missNextRead && timeoutMs > 0) {
            device->missNextRead = false;  // the answer comes after this read gave up
            return 0;
        }
        if (device->silent || device->pending.empty()) return 0;
        Bytes report = device->pending.front();
        device->pending.pop_front();
        data[0] = 0;
        const std::size_t n = std::min(length - 1, report.size());
        std::memcpy(data + 1, report.data(), n);
        return static_cast<int>(n + 1);
    }
    void sleepMs(int) override {}

private:
    long long copyOut(const std::string& path, long long offset, void* dst, std::size_t length) {
        auto it = files.find(path);
        if (it == files.end() || offset < 0) return -1;
        const Bytes& file = it->second;
        if (static_cast<std::size_t>(offset) >= file.size()) return 0;
        const std::size_t n = std::min(length, file.size() - static_cast<std::size_t>(offset));
        std::memcpy(dst, file.data() + offset, n);
        return static_cast<long long>(n);
    }
};

// Installs a fresh fake and brings every piece of process-wide link state back to the
// start-of-program state around each test.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); setPlatform(&fake); }
    void TearDown() override { resetAll(); }

    static void resetAll() {
        resetHidChannel();
        setPlatform(nullptr);
        resetDeviceLinkState();
        resetCartTransport();
    }

    // A valid information block with the given label; "BOOT" second label when withId.
    static Bytes infoBlock(const std::string& label, bool identifierInBlock = false,
                           const Bytes& identifier = {}) {
        Bytes block(kInfoBlockSize, 0);
        std::copy(label.begin(), label.end(), block.begin());
        for (std::size_t i = 300; i < 500; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
        if (identifierInBlock) {
            std::memcpy(block.data() + 256, "BOOT", 4);
            std::copy(identifier.begin(), identifier.end(), block.begin() + 512);
        }
        return block;
    }

    // A reader found on a drive at root, without running the search.
    void useDrive(const std::string& root = "/media/reader/") {
        fake.mounts.emplace(root, 0x811);
        setDriveRoot(root);
    }

    FakePlatform fake;
};

}  // namespace cartrex::test
