// The shipped platform on Linux: removable drives from mountinfo and sysfs, O_DIRECT reads
// of the reader's files, write-through command writes, and HID through hidapi's hidraw.
#include "link/platform_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <hidapi.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace cartrex {

namespace {

// Decodes escapes of a backslash, marker and `digits` digits of `base`: mountinfo writes blanks,
// tabs, newlines and backslashes as \ooo, udev and the by-label links unsafe bytes as \xHH.
std::string decodeEscapes(const std::string& text, const std::string& marker, std::size_t digits,
                          int base) {
    auto isDigit = [base](char c) {
        return base == 8 ? c >= '0' && c <= '7' : std::isxdigit(static_cast<unsigned char>(c)) != 0;
    };
    const std::size_t length = 1 + marker.size() + digits;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t first = i + 1 + marker.size();
        if (text[i] == '\\' && i + length <= text.size() &&
            text.compare(i + 1, marker.size(), marker) == 0 &&
            std::all_of(text.begin() + static_cast<long>(first),
                        text.begin() + static_cast<long>(first + digits), isDigit)) {
            out.push_back(static_cast<char>(std::strtol(text.substr(first, digits).c_str(), nullptr, base)));
            i += length - 1;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string decodeOctalEscapes(const std::string& text) { return decodeEscapes(text, "", 3, 8); }
std::string decodeHexEscapes(const std::string& text) { return decodeEscapes(text, "x", 2, 16); }

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

struct MountEntry {
    std::string deviceNumber;  // "major:minor"
    std::string mountPoint;
    std::string source;
};

std::vector<MountEntry> readMountInfo(const std::string& path) {
    std::vector<MountEntry> mounts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, number, root, point, options, field;
        if (!(fields >> id >> parent >> number >> root >> point >> options)) continue;
        while (fields >> field && field != "-") {
        }
        std::string fsType, source;
        if (field != "-" || !(fields >> fsType >> source)) continue;
        mounts.push_back(MountEntry{number, decodeOctalEscapes(point), decodeOctalEscapes(source)});
    }
    return mounts;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a failed close can lose data).
    bool close() { const int rc = ::close(fd_); fd_ = -1; return rc == 0; }
private:
    int fd_;
};

// pread until length bytes came or the file ends; -1 on an error before any byte.
long long readFully(int fd, long long offset, std::uint8_t* dst, std::size_t length, int* error) {
    std::size_t total = 0;
    while (total < length) {
        const ssize_t n = ::pread(fd, dst + total, length - total,
                                  static_cast<off_t>(offset + static_cast<long long>(total)));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno;
            return total ? static_cast<long long>(total) : -1;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(total);
}

long long writeFully(int fd, const void* src, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    std::size_t total = 0;
    while (total < length) {
        const ssize_t n = ::write(fd, bytes + total, length - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        total += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(total);
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

bool usableSectorSize(long long size) {
    return size >= 512 && size <= (1 << 20) && (size & (size - 1)) == 0;
}

std::string deviceNumberText(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

// Returns -2 when the filesystem refuses the aligned transfer, so the caller falls back.
long long readDirect(int fd, long long offset, void* dst, std::size_t length, std::size_t sector) {
    const UncachedReadPlan plan = planUncachedRead(offset, length, dst, sector);
    int error = 0;
    if (plan.direct) {
        const long long got = readFully(fd, offset, static_cast<std::uint8_t*>(dst), length, &error);
        if (got < 0) return error == EINVAL ? -2 : -1;
        return got;
    }
    void* raw = nullptr;
    if (::posix_memalign(&raw, sector, plan.span) != 0) return -1;
    std::unique_ptr<void, FreeDeleter> bounce(raw);
    const long long got = readFully(fd, plan.start, static_cast<std::uint8_t*>(raw), plan.span, &error);
    if (got < 0) return error == EINVAL ? -2 : -1;
    const long long skip = offset - plan.start;
    const long long useful = std::clamp<long long>(got - skip, 0, static_cast<long long>(length));
    if (useful > 0) std::memcpy(dst, static_cast<std::uint8_t*>(raw) + skip, static_cast<std::size_t>(useful));
    return useful;
}

// Without O_DIRECT: drop the range's cached pages first, so the read reaches the device.
long long readDroppingCache(const std::string& path, long long offset, void* dst, std::size_t length) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return -1;
    ::posix_fadvise(fd.get(), static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    return readFully(fd.get(), offset, static_cast<std::uint8_t*>(dst), length, nullptr);
}

void initHidOnce() {
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
}

}  // namespace

UncachedReadPlan planUncachedRead(long long offset, std::size_t length, const void* buffer,
                                  std::size_t sectorSize) {
    const long long sector = static_cast<long long>(sectorSize);
    const long long start = offset / sector * sector;
    const long long end = (offset + static_cast<long long>(length) + sector - 1) / sector * sector;
    const bool aligned = offset % sector == 0 && static_cast<long long>(length) % sector == 0 &&
                         reinterpret_cast<std::uintptr_t>(buffer) % sectorSize == 0;
    return UncachedReadPlan{start, static_cast<std::size_t>(end - start), aligned};
}

LinuxPlatform::LinuxPlatform(std::string mountInfoPath, std::string sysfsRoot,
                             std::string udevDataRoot, std::string byLabelDir)
    : mountInfoPath_(std::move(mountInfoPath)),
      sysfsRoot_(std::move(sysfsRoot)),
      udevDataRoot_(std::move(udevDataRoot)),
      byLabelDir_(std::move(byLabelDir)) {}

LinuxPlatform::~LinuxPlatform() = default;

std::vector<RemovableDrive> LinuxPlatform::listRemovableDrives() {
    std::vector<RemovableDrive> drives;
    for (const MountEntry& mount : readMountInfo(mountInfoPath_)) {
        // The block device's own directory; a partition has no "removable", its disk does.
        const std::string deviceDir = realPath(sysfsRoot_ + "/dev/block/" + mount.deviceNumber);
        if (deviceDir.empty()) continue;
        std::string removable = firstLine(deviceDir + "/removable");
        if (removable.empty()) removable = firstLine(deviceDir + "/../removable");
        if (removable != "1") continue;

        RemovableDrive drive;
        drive.root = mount.mountPoint;
        if (drive.root.empty() || drive.root.back() != '/') drive.root.push_back('/');
        drive.volumeName = volumeName(mount.deviceNumber, mount.source);
        drives.push_back(std::move(drive));
    }
    std::sort(drives.begin(), drives.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.root < b.root; });
    return drives;
}

std::string LinuxPlatform::volumeName(const std::string& deviceNumber, const std::string& source) const {
    std::ifstream udev(udevDataRoot_ + "/b" + deviceNumber);
    std::string line, plain;
    while (std::getline(udev, line)) {
        if (line.rfind("E:ID_FS_LABEL_ENC=", 0) == 0) return decodeHexEscapes(line.substr(18));
        if (line.rfind("E:ID_FS_LABEL=", 0) == 0) plain = line.substr(14);
    }
    if (!plain.empty()) return plain;

    // The by-label links point at the device node; match them by the node's name.
    const std::string resolvedSource = realPath(source);
    const std::string node = baseName(resolvedSource.empty() ? source : resolvedSource);
    if (node.empty()) return std::string();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(byLabelDir_.c_str()), ::closedir);
    if (!dir) return std::string();
    while (const dirent* entry = ::readdir(dir.get())) {
        char target[PATH_MAX];
        const std::string link = byLabelDir_ + "/" + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (baseName(target) == node) return decodeHexEscapes(entry->d_name);
    }
    return std::string();
}

std::uint64_t LinuxPlatform::mountedDevice(const std::string& root) {
    std::string point = root;
    while (point.size() > 1 && point.back() == '/') point.pop_back();
    struct stat st {};
    if (::stat(point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    // The last entry for a mount point is the mount on top, the one a path there reaches.
    const MountEntry* top = nullptr;
    const std::vector<MountEntry> mounts = readMountInfo(mountInfoPath_);
    for (const MountEntry& mount : mounts) {
        if (mount.mountPoint == point) top = &mount;
    }
    // A folder whose mount went away still stats fine, but on the filesystem around it.
    if (!top || top->deviceNumber != deviceNumberText(st.st_dev)) return 0;
    return static_cast<std::uint64_t>(st.st_dev);
}

std::size_t LinuxPlatform::logicalSectorSize(const std::string& path) const {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.get() < 0 ? kDefaultSectorSize : sectorSizeOf(fd.get());
}

std::size_t LinuxPlatform::sectorSizeOf(int fd) const {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return kDefaultSectorSize;
    int sector = 0;
    if (S_ISBLK(st.st_mode)) {
        return ::ioctl(fd, BLKSSZGET, &sector) == 0 && usableSectorSize(sector)
                   ? static_cast<std::size_t>(sector) : kDefaultSectorSize;
    }
    // The device node itself is usually readable by the disk group only; sysfs publishes the
    // same value to everyone. A partition has no queue of its own: its disk's applies.
    const std::string number = deviceNumberText(st.st_dev);
    const std::string deviceDir = realPath(sysfsRoot_ + "/dev/block/" + number);
    if (!deviceDir.empty()) {
        for (const char* queue : {"/queue/logical_block_size", "/../queue/logical_block_size"}) {
            const std::string text = firstLine(deviceDir + queue);
            const long long size = text.empty() ? 0 : std::atoll(text.c_str());
            if (usableSectorSize(size)) return static_cast<std::size_t>(size);
        }
    }
    Fd node(::open(("/dev/block/" + number).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (node.get() >= 0 && ::ioctl(node.get(), BLKSSZGET, &sector) == 0 && usableSectorSize(sector))
        return static_cast<std::size_t>(sector);
    return kDefaultSectorSize;
}

long long LinuxPlatform::readFileUncached(const std::string& path, long long offset, void* dst,
                                          std::size_t length) {
    if (offset < 0 || dst == nullptr) return -1;
    if (length == 0) return 0;
    {
        Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
        if (fd.get() < 0 && errno != EINVAL) return -1;
        if (fd.get() >= 0) {
            const long long got = readDirect(fd.get(), offset, dst, length, sectorSizeOf(fd.get()));
            if (got != -2) return got;
        }
    }
    return readDroppingCache(path, offset, dst, length);
}

long long LinuxPlatform::writeFileThrough(const std::string& path, const void* src,
                                          std::size_t length) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return -1;
    const long long written = length ? writeFully(fd.get(), src, length) : 0;
    if (written < 0) return -1;
    // The reader acts on the command once it has the bytes; a failed sync is a failed write.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return -1;
    if (!fd.close()) return -1;
    return written;
}

long long LinuxPlatform::readUserFile(const std::string& path, long long offset, void* dst,
                                      std::size_t length) {
    if (offset < 0 || dst == nullptr) return -1;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return -1;
    return readFully(fd.get(), offset, static_cast<std::uint8_t*>(dst), length, nullptr);
}

long long LinuxPlatform::writeUserFile(const std::string& path, const void* src,
                                       std::size_t length) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return -1;
    const long long written = length ? writeFully(fd.get(), src, length) : 0;
    if (written < 0 || !fd.close()) return -1;
    return written;
}

std::vector<HidInterfaceInfo> LinuxPlatform::hidEnumerate() {
    initHidOnce();
    std::vector<HidInterfaceInfo> found;
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* it = list; it; it = it->next) {
        HidInterfaceInfo info;
        info.path = it->path ? it->path : "";
        info.vendorId = it->vendor_id;
        info.productId = it->product_id;
        info.usagePage = it->usage_page;
        info.usage = it->usage;
        found.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    return found;
}

void* LinuxPlatform::hidOpenPath(const std::string& path) {
    initHidOnce();
    return hid_open_path(path.c_str());
}

void LinuxPlatform::hidClose(void* handle) {
    if (handle) hid_close(static_cast<hid_device*>(handle));
}

int LinuxPlatform::hidWriteReport(void* handle, const std::uint8_t* data, std::size_t length,
                                  int timeoutMs) {
    // hidraw writes block until the kernel takes the report; hidapi offers no time-out here.
    const int n = hid_write(static_cast<hid_device*>(handle), data, length);
    return n < 0 ? -1 : n;
}

int LinuxPlatform::hidReadReport(void* handle, std::uint8_t* data, std::size_t length,
                                 int timeoutMs) {
    if (length < 1) return -1;
    // The reader does not number its reports: hidraw delivers them without an id byte.
    const int n = hid_read_timeout(static_cast<hid_device*>(handle), data + 1, length - 1, timeoutMs);
    if (n < 0) return -1;
    if (n == 0) return 0;
    data[0] = 0;
    return n + 1;
}

void LinuxPlatform::sleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace cartrex
