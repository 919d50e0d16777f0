// In-process platform: paths under a simulated drive root go to the reader model or to
// the drive's own files; every other path is a real file.
#include "sim/simplatform.h"

#include "sim/readermodel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace cartrex::sim {

namespace {
constexpr const char* kHidPrefix = "sim-hid:";

long long realRead(const std::string& path, long long offset, void* dst, std::size_t length)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, static_cast<char*>(dst) + done, length - done,
                            static_cast<off_t>(offset + static_cast<long long>(done)));
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return static_cast<long long>(done);
}

long long realWrite(const std::string& path, const void* src, std::size_t length)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, static_cast<const char*>(src) + done, length - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return static_cast<long long>(done);
}
}  // namespace

SimPlatform::SimPlatform() = default;

SimPlatform::~SimPlatform()
{
    for (HidHandle* handle : handles_)
        delete handle;
}

SimPlatform::Drive& SimPlatform::addDrive(Drive drive)
{
    // Numbered like the partitions of a second, third... SCSI disk (8:16, 8:32...).
    drive.device = (8u << 8) + 16u * static_cast<std::uint64_t>(drives_.size() + 1);
    drives_.push_back(std::move(drive));
    return drives_.back();
}

void SimPlatform::addReader(ReaderModel& reader, const std::string& root)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Drive drive;
    drive.root = root;
    drive.reader = &reader;
    addDrive(std::move(drive));
}

void SimPlatform::addPlainDrive(const std::string& root, const std::string& volumeName,
                                std::map<std::string, std::vector<std::uint8_t>> files,
                                bool removable)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Drive drive;
    drive.root = root;
    drive.volumeName = volumeName;
    drive.files = std::move(files);
    drive.removable = removable;
    addDrive(std::move(drive));
}

void SimPlatform::unmountAfterWrites(const std::string& root, long writes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Drive& drive : drives_) {
        if (drive.root != root)
            continue;
        drive.writesUntilUnmount = writes;
        if (writes == 0)
            drive.mounted = false;
    }
}

std::vector<std::string> SimPlatform::filesLeftBehind(const std::string& root) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> names;
    for (const Drive& drive : drives_)
        if (drive.root == root)
            for (const auto& file : drive.leftBehind)
                names.push_back(file.first);
    return names;
}

void SimPlatform::countCommandWrite(Drive& drive)
{
    if (drive.writesUntilUnmount > 0 && --drive.writesUntilUnmount == 0)
        drive.mounted = false;
}

void SimPlatform::cutReads(const std::string& name, std::size_t limit)
{
    std::lock_guard<std::mutex> lock(mutex_);
    readLimits_[name] = limit;
}

void SimPlatform::denyReaderHid(bool deny)
{
    std::lock_guard<std::mutex> lock(mutex_);
    denyReaderHid_ = deny;
}

void SimPlatform::delayHidAnswerTo(long outputReport)
{
    std::lock_guard<std::mutex> lock(mutex_);
    delayedAnswerTo_ = outputReport;
}

void SimPlatform::setPlainFile(const std::string& root, const std::string& name,
                               std::vector<std::uint8_t> bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Drive& drive : drives_)
        if (drive.root == root && !drive.reader)
            drive.files[name] = std::move(bytes);
}

std::vector<std::uint8_t> SimPlatform::plainFile(const std::string& root,
                                                 const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Drive& drive : drives_) {
        auto it = drive.files.find(name);
        if (drive.root == root && it != drive.files.end())
            return it->second;
    }
    return {};
}

void SimPlatform::addHidInterface(const HidInterfaceInfo& info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    otherHid_.push_back(info);
}

void SimPlatform::setRealSleep(bool real)
{
    std::lock_guard<std::mutex> lock(mutex_);
    realSleep_ = real;
}

long long SimPlatform::sleptMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleptMs_;
}

long SimPlatform::sleepCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleepCalls_;
}

long SimPlatform::opensOf(const std::string& root) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = opens_.find(root);
    return it == opens_.end() ? 0 : it->second;
}

std::vector<RemovableDrive> SimPlatform::listRemovableDrives()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RemovableDrive> list;
    for (const Drive& drive : drives_) {
        if (!drive.removable || !drive.mounted || (drive.reader && !drive.reader->driveVisible()))
            continue;
        list.push_back({drive.root, drive.reader ? drive.reader->volumeName() : drive.volumeName});
    }
    std::sort(list.begin(), list.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.root < b.root; });
    return list;
}

std::uint64_t SimPlatform::mountedDevice(const std::string& root)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Drive& drive : drives_)
        if (drive.root == root && drive.mounted)
            return drive.device;
    return 0;
}

SimPlatform::Drive* SimPlatform::driveFor(const std::string& path, std::string& name)
{
    for (Drive& drive : drives_) {
        if (path.size() > drive.root.size() && path.compare(0, drive.root.size(), drive.root) == 0) {
            name = path.substr(drive.root.size());
            if (name.find('/') == std::string::npos)
                return &drive;
        }
    }
    return nullptr;
}

long long SimPlatform::readFileUncached(const std::string& path, long long offset, void* dst,
                                        std::size_t length)
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::string name;
    Drive* drive = driveFor(path, name);
    if (!drive) {
        lock.unlock();
        return realRead(path, offset, dst, length);
    }
    ++opens_[drive->root];
    if (drive->reader && drive->mounted) {
        ReaderModel* reader = drive->reader;
        auto limit = readLimits_.find(name);
        if (limit != readLimits_.end() && limit->second != 0)
            length = std::min(length, limit->second);
        lock.unlock();
        return reader->readFile(name, offset, dst, length);
    }
    const auto& files = drive->mounted ? drive->files : drive->leftBehind;
    auto it = files.find(name);
    if (it == files.end() || offset < 0)
        return -1;
    const auto& bytes = it->second;
    if (offset >= static_cast<long long>(bytes.size()))
        return 0;
    std::size_t n = std::min(length, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(dst, bytes.data() + offset, n);
    return static_cast<long long>(n);
}

long long SimPlatform::writeFileThrough(const std::string& path, const void* src,
                                        std::size_t length)
{
    std::unique_lock<std::mutex> lock(mutex_);
    std::string name;
    Drive* drive = driveFor(path, name);
    if (!drive) {
        lock.unlock();
        return realWrite(path, src, length);
    }
    ++opens_[drive->root];
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    if (!drive->mounted) {
        drive->leftBehind[name].assign(bytes, bytes + length);
        return static_cast<long long>(length);
    }
    countCommandWrite(*drive);
    if (drive->reader) {
        ReaderModel* reader = drive->reader;
        lock.unlock();
        return reader->writeFile(name, src, length);
    }
    drive->files[name].assign(bytes, bytes + length);
    return static_cast<long long>(length);
}

long long SimPlatform::readUserFile(const std::string& path, long long offset, void* dst,
                                    std::size_t length)
{
    return realRead(path, offset, dst, length);
}

long long SimPlatform::writeUserFile(const std::string& path, const void* src, std::size_t length)
{
    return realWrite(path, src, length);
}

std::vector<HidInterfaceInfo> SimPlatform::hidEnumerate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HidInterfaceInfo> list;
    for (std::size_t i = 0; i < otherHid_.size(); ++i) {
        HidInterfaceInfo info = otherHid_[i];
        info.path = std::string(kHidPrefix) + "other" + std::to_string(i);
        list.push_back(info);
    }
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (drives_[i].reader && drives_[i].reader->hidVisible())
            list.push_back({std::string(kHidPrefix) + "reader" + std::to_string(i), 0x0483, 0x5750,
                            kReaderUsagePage, kReaderUsage});
    }
    return list;
}

void* SimPlatform::hidOpenPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto handle = [this](ReaderModel* reader) {
        handles_.push_back(new HidHandle{reader});
        return handles_.back();
    };
    std::string reader = std::string(kHidPrefix) + "reader";
    std::string other = std::string(kHidPrefix) + "other";
    if (path.compare(0, reader.size(), reader) == 0) {
        if (denyReaderHid_)
            return nullptr;
        std::size_t index = std::stoul(path.substr(reader.size()));
        if (index < drives_.size() && drives_[index].reader && drives_[index].reader->hidVisible())
            return handle(drives_[index].reader);
        return nullptr;
    }
    if (path.compare(0, other.size(), other) == 0)
        return handle(nullptr);
    return nullptr;
}

void SimPlatform::hidClose(void* handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(handles_.begin(), handles_.end(), static_cast<HidHandle*>(handle));
    if (it != handles_.end()) {
        delete *it;
        handles_.erase(it);
    }
}

bool SimPlatform::readerFor(void* handle, ReaderModel*& reader)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(handles_.begin(), handles_.end(), static_cast<HidHandle*>(handle));
    if (it == handles_.end())
        return false;
    reader = (*it)->reader;
    return true;
}

int SimPlatform::hidWriteReport(void* handle, const std::uint8_t* data, std::size_t length,
                                int timeoutMs)
{
    ReaderModel* reader = nullptr;
    if (!readerFor(handle, reader))
        return -1;
    if (!reader)
        return static_cast<int>(length);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (++readerHidWrites_ == delayedAnswerTo_)
            missNextRead_ = true;
    }
    return reader->hidWrite(data, length);
}

int SimPlatform::hidReadReport(void* handle, std::uint8_t* data, std::size_t length,
                               int timeoutMs)
{
    ReaderModel* reader = nullptr;
    if (!readerFor(handle, reader))
        return -1;
    if (!reader)
        return 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (missNextRead_ && timeoutMs > 0) {
            missNextRead_ = false;
            return 0;  // the answer arrives only after this read has given up
        }
    }
    return reader->hidRead(data, length);
}

void SimPlatform::sleepMs(int ms)
{
    bool real;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++sleepCalls_;
        sleptMs_ += ms;
        real = realSleep_;
    }
    if (real && ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace cartrex::sim
