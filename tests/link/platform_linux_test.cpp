// The shipped Linux platform: removable drives from a mountinfo + sysfs fixture tree,
// uncached reads at unaligned offsets of real files, write-through and user files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/devicelink.h"
#include "link/platform_linux.h"

namespace cartrex::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A uniquely named directory under parent, made by mkdtemp. If creation fails, path() is empty,
// which the tests assert against. The destructor deletes the whole tree.
class TempDir {
public:
    explicit TempDir(const std::string& parent) {
        std::string pattern = parent + "/cartrex-link-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
private:
    std::string path_;
};

// Truncates any existing file and writes text as is, with no newline added.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void makeDirs(const std::string& path) {
    std::system(("mkdir -p '" + path + "'").c_str());
}

// A failed symlink records a fatal failure naming the link; the ASSERT only leaves this helper.
void symlinkTo(const std::string& target, const std::string& link) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// Only sdb1 and sdc should be listed. The removable flag is read from the whole disk: sdb for the
// partition sdb1, and sdc itself when formatted whole. sda and sdd are fixed even under /media.
// The tmpfs line has no block device, 9:99 has no sysfs link, and the garbage line is skipped. The
// expected order puts AAA first although its mountinfo line comes after KV DRIVE's.
TEST(LinuxPlatformDrives, RemovableMountsFromTheFixtureTree) {
    TempDir tmp(::testing::TempDir());
    ASSERT_FALSE(tmp.path().empty());
    const std::string sys = tmp.path() + "/sys", udev = tmp.path() + "/udev",
                      byLabel = tmp.path() + "/by-label";
    // sda: fixed disk with a partition; sdb: removable disk with a partition; sdc: removable
    // disk formatted whole; sdd: fixed disk that happens to be mounted under /media.
    for (const char* d : {"/devices/sda/sda1", "/devices/sdb/sdb1", "/devices/sdc", "/devices/sdd/sdd1",
                          "/dev/block"}) {
        makeDirs(sys + d);
    }
    writeText(sys + "/devices/sda/removable", "0\n");
    writeText(sys + "/devices/sdb/removable", "1\n");
    writeText(sys + "/devices/sdc/removable", "1\n");
    writeText(sys + "/devices/sdd/removable", "0\n");
    symlinkTo("../../devices/sda/sda1", sys + "/dev/block/8:1");
    symlinkTo("../../devices/sdb/sdb1", sys + "/dev/block/8:17");
    symlinkTo("../../devices/sdc", sys + "/dev/block/8:32");
    symlinkTo("../../devices/sdd/sdd1", sys + "/dev/block/8:49");
    makeDirs(udev);
    writeText(udev + "/b8:17", "S:disk/by-label/KV\\x20DRIVE\nE:ID_FS_LABEL=KV_DRIVE\n"
                               "E:ID_FS_LABEL_ENC=KV\\x20DRIVE\n");
    makeDirs(byLabel);
    symlinkTo("../../sdc", byLabel + "/MY\\x20CART");
    symlinkTo("../../sda1", byLabel + "/SYSTEM");

    // The mount point escapes its space as \040, and the expected root decodes it and appends a
    // slash. sdb1's name comes from the udev entry's ID_FS_LABEL_ENC ("KV DRIVE"), not ID_FS_LABEL
    // ("KV_DRIVE"). sdc's name comes from the decoded name of its by-label link.
    writeText(tmp.path() + "/mountinfo",
              "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "30 22 8:17 / /media/user/KV\\040DRIVE rw,nosuid shared:2 master:3 - vfat /dev/sdb1 rw\n"
              "31 22 8:32 / /media/user/AAA rw - vfat /dev/sdc rw,fmask=0022\n"
              "32 22 0:45 / /run/user/1000 rw - tmpfs tmpfs rw\n"
              "33 22 8:49 / /media/user/fixed rw - ext4 /dev/sdd1 rw\n"
              "34 22 9:99 / /media/user/gone rw - vfat /dev/sde1 rw\n"
              "garbage line\n");

    LinuxPlatform linux(tmp.path() + "/mountinfo", sys, udev, byLabel);
    const std::vector<RemovableDrive> drives = linux.listRemovableDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].root, "/media/user/AAA/");
    EXPECT_EQ(drives[0].volumeName, "MY CART");
    EXPECT_EQ(drives[1].root, "/media/user/KV DRIVE/");
    EXPECT_EQ(drives[1].volumeName, "KV DRIVE");

    // A missing mount table gives an empty list rather than an error.
    LinuxPlatform missing(tmp.path() + "/no-mountinfo", sys, udev, byLabel);
    EXPECT_TRUE(missing.listRemovableDrives().empty());
}

// Formats the device a path lives on as "major:minor", the form of mountinfo's third field, so a
// fixture line can name the real device of a temporary folder.
std::string deviceNumber(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "no-such-path";
    return std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
}

// mountedDevice returns the folder's st_dev only when the table's line for the root carries that
// same device number. It returns 0 when the line is missing, when a later line mounts another
// device (8:33) on the same point, or when the root no longer exists. A trailing slash on the root
// is optional.
TEST(LinuxPlatformDrives, MountedDeviceFollowsTheMountTable) {
    TempDir tmp(::testing::TempDir());
    ASSERT_FALSE(tmp.path().empty());
    const std::string point = tmp.path() + "/KV DRIVE";
    makeDirs(point);
    struct stat st {};
    ASSERT_EQ(::stat(point.c_str(), &st), 0);
    const std::string number = deviceNumber(point);
    const std::string escaped = tmp.path() + "/KV\\040DRIVE";
    const std::string mountinfo = tmp.path() + "/mountinfo";
    const std::string reader = "40 22 " + number + " / " + escaped + " rw - vfat /dev/sdb1 rw\n";
    const std::string other = "41 22 8:33 / " + escaped + " rw - vfat /dev/sdc1 rw\n";
    const std::string unrelated = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";

    struct Case { const char* name; std::string table; std::string root; bool mounted; };
    const Case cases[] = {
        {"mounted", unrelated + reader, point + "/", true},
        {"root without its slash", unrelated + reader, point, true},
        {"drive gone, folder left", unrelated, point + "/", false},
        {"another drive mounted on top", reader + other, point + "/", false},
        {"the folder is gone too", reader, point + "/gone/", false},
    };
    // One platform serves all cases, so the mount table must be read again on every call, because
    // the file is rewritten between cases.
    LinuxPlatform linux(mountinfo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(mountinfo, c.table);
        EXPECT_EQ(linux.mountedDevice(c.root), c.mounted ? static_cast<std::uint64_t>(st.st_dev) : 0u);
    }
}

// The drive channel on the shipped platform with real files: once the drive's mount has
// gone, a command write must fail and create nothing in the folder left behind.
TEST(LinuxPlatformDrives, CommandWriteNeedsTheMountTheSearchFound) {
    // Unlike LinkTest, this test installs the real platform itself and must reset the process-wide
    // link state at both ends.
    TempDir tmp(::testing::TempDir());
    ASSERT_FALSE(tmp.path().empty());
    const std::string point = tmp.path() + "/reader";
    makeDirs(point);
    const std::string mountinfo = tmp.path() + "/mountinfo";
    writeText(mountinfo, "40 22 " + deviceNumber(point) + " / " + point + " rw - vfat /dev/sdb1 rw\n");
    LinuxPlatform linux(mountinfo);
    setPlatform(&linux);
    resetDeviceLinkState();
    setDriveRoot(point + "/");

    const std::string cmd = point + "/CMD.CMD";
    Bytes packet(512, 0);
    // While the table shows the folder's own device mounted there, the 512-byte packet lands in
    // CMD.CMD under the root.
    EXPECT_EQ(sendPackets(packet.data(), packet.size()), 512);
    struct stat st {};
    EXPECT_EQ(::stat(cmd.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 512);
    ASSERT_EQ(::unlink(cmd.c_str()), 0);

    // The table now lists only the root filesystem, so the folder is no longer a mount point:
    // sendPackets must return 0.
    writeText(mountinfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    EXPECT_EQ(sendPackets(packet.data(), packet.size()), 0);
    EXPECT_NE(::stat(cmd.c_str(), &st), 0) << "a command file on the local disk";

    resetDeviceLinkState();
    setPlatform(nullptr);
}

// A fixed seed gives the same bytes on every run; each byte is the low eight bits of one mt19937
// output.
Bytes pattern(std::size_t size) {
    Bytes b(size);
    std::mt19937 random(99);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
}

// Used only to record whether O_DIRECT opens, and to skip the fallback test when it does.
bool directOpenWorks(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// start rounds the offset down to a sector, and span runs to the end rounded up. For example,
// offset 511 with length 2 ends at 513 and rounds to 1024, and offset 100 with length 1024 ends at
// 1124, giving span 1536. direct needs the offset, the length and the buffer all to be sector
// multiples. That rules out buffer 0x10010, length 1000, and buffer 0x10200 against 4096-byte
// sectors.
TEST(LinuxPlatformFiles, UncachedReadsAreRoundedToSectorsOnly) {
    struct Case { long long offset; std::size_t length; std::uintptr_t buffer; std::size_t sector;
                  long long start; std::size_t span; bool direct; };
    const Case cases[] = {
        {1, 2, 0x1000, 512, 0, 512, false},
        {511, 2, 0x1000, 512, 0, 1024, false},
        {0x4000, 0x4000, 0x10000, 512, 0x4000, 0x4000, true},
        {0x4000, 0x4000, 0x10010, 512, 0x4000, 0x4000, false},  // the buffer is not aligned
        {0x4000, 1000, 0x10000, 512, 0x4000, 1024, false},
        {100, 1024, 0x10000, 512, 0, 1536, false},
        {8192, 1024, 0x10000, 4096, 8192, 4096, false},
        {8192, 4096, 0x10000, 4096, 8192, 4096, true},
        {8192, 4096, 0x10200, 4096, 8192, 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " length " + std::to_string(c.length) +
                     " sector " + std::to_string(c.sector));
        const UncachedReadPlan plan =
            planUncachedRead(c.offset, c.length, reinterpret_cast<const void*>(c.buffer), c.sector);
        EXPECT_EQ(plan.start, c.start);
        EXPECT_EQ(plan.span, c.span);
        EXPECT_EQ(plan.direct, c.direct);
    }
}

// The sysfs link for the temporary file's own device number is pointed at a fixture disk. A
// partition takes its sector size from its parent disk's queue, and a whole disk from its own.
TEST(LinuxPlatformFiles, SectorSizeOfTheDeviceBehindAFile) {
    TempDir tmp(::testing::TempDir());
    ASSERT_FALSE(tmp.path().empty());
    const std::string file = tmp.path() + "/DUMP.ROM";
    writeText(file, "data");
    const std::string sys = tmp.path() + "/sys";
    makeDirs(sys + "/dev/block");
    makeDirs(sys + "/devices/sdb/sdb1");
    makeDirs(sys + "/devices/sdb/queue");
    makeDirs(sys + "/devices/sdc/queue");
    writeText(sys + "/devices/sdb/queue/logical_block_size", "4096\n");
    writeText(sys + "/devices/sdc/queue/logical_block_size", "2048\n");
    const std::string link = sys + "/dev/block/" + deviceNumber(file);

    struct Case { const char* name; const char* target; std::size_t sector; };
    const Case cases[] = {
        {"a partition: its disk's queue", "../../devices/sdb/sdb1", 4096},
        {"a disk formatted whole", "../../devices/sdc", 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(link.c_str());
        symlinkTo(c.target, link);
        // The second constructor argument replaces the sysfs root.
        EXPECT_EQ(LinuxPlatform("/proc/self/mountinfo", sys).logicalSectorSize(file), c.sector);
    }
    // No block device behind the file at all.
    EXPECT_EQ(LinuxPlatform().logicalSectorSize("/proc/self/stat"), kDefaultSectorSize);
}

// Memory from posix_memalign is released with free, so unique_ptr needs this deleter.
struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};

// Writes 100000 patterned bytes through the platform, then reads them back uncached. Whether
// O_DIRECT opens is recorded as a test property, not treated as a failure.
void checkUncachedReads(const std::string& dir, const char* where) {
    LinuxPlatform linux;
    const std::string file = dir + "/DUMP.ROM";
    const Bytes content = pattern(100000);
    ASSERT_EQ(linux.writeFileThrough(file, content.data(), content.size()), 100000);
    ::testing::Test::RecordProperty(std::string("o_direct_") + where, directOpenWorks(file) ? "yes" : "refused");

    struct Case { long long offset; std::size_t length; };
    for (const Case c : {Case{0, 1024}, Case{1, 2}, Case{511, 1024}, Case{4095, 5000}, Case{8192, 1024},
                         Case{12345, 65536}, Case{99990, 1024}, Case{100000, 1024}, Case{200000, 16}}) {
        SCOPED_TRACE(dir + " offset " + std::to_string(c.offset) + " length " + std::to_string(c.length));
        // Two spare 0xEE bytes catch any write past the length asked.
        Bytes dst(c.length + 2, 0xEE);
        const long long got = linux.readFileUncached(file, c.offset, dst.data(), c.length);
        // Clamped to the file: offset 99990 with length 1024 gives 10, while offsets 100000 and
        // 200000 give 0.
        const long long expected =
            std::max<long long>(0, std::min<long long>(c.length, 100000 - c.offset));
        ASSERT_EQ(got, expected);
        // min keeps the comparison start inside content when the offset lies past the end.
        EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + got, content.begin() + std::min<long long>(c.offset, 100000)));
        EXPECT_TRUE(std::all_of(dst.begin() + got, dst.end(), [](std::uint8_t b) { return b == 0xEE; }));
    }
    Bytes dst(16);
    EXPECT_EQ(linux.readFileUncached(dir + "/missing", 0, dst.data(), 16), -1);

    // Aligned offset, length and buffer go straight into the caller's buffer; the same read
    // with a shifted buffer goes through the bounce buffer. Both must deliver the same bytes.
    void* raw = nullptr;
    // 4096-aligned with 4096 bytes of slack, so the largest read (0x8000) plus a one-byte shift
    // fits. The shift of 1 breaks alignment and forces the bounce path.
    ASSERT_EQ(::posix_memalign(&raw, 4096, 0x10000 + 4096), 0);
    std::unique_ptr<void, AlignedFree> aligned(raw);
    auto* base = static_cast<std::uint8_t*>(raw);
    for (const Case c : {Case{0, 0x4000}, Case{0x4000, 0x8000}, Case{98304, 4096}, Case{99840, 512}}) {
        for (std::size_t shift : {0u, 1u}) {
            SCOPED_TRACE(dir + " aligned read at " + std::to_string(c.offset) + " buffer + " + std::to_string(shift));
            std::memset(base, 0xEE, 0x10000 + 4096);
            const long long got = linux.readFileUncached(file, c.offset, base + shift, c.length);
            // The last two reads pass the end: 98304 + 4096 yields 1696 bytes, and 99840 + 512
            // yields 160.
            const long long expected = std::min<long long>(c.length, 100000 - c.offset);
            ASSERT_EQ(got, expected);
            EXPECT_TRUE(std::equal(base + shift, base + shift + got, content.begin() + c.offset));
            // At the end of the file the device may fill the rest of its last sector, but
            // never beyond the length asked.
            EXPECT_EQ(base[shift + c.length], 0xEE);
        }
    }
}

TEST(LinuxPlatformFiles, UncachedReadsAtUnalignedOffsetsInTmp) {
    TempDir tmp(::testing::TempDir());
    checkUncachedReads(tmp.path(), "tmp");
}

TEST(LinuxPlatformFiles, UncachedReadsAtUnalignedOffsetsInTheBuildTree) {
    // The same check in a scratch directory inside the build tree, which can be on a different
    // filesystem from the test temporary directory; each run records its own o_direct_ property.
    TempDir tmp(CARTREX_LINK_SCRATCH);
    checkUncachedReads(tmp.path(), "build_tree");
}

TEST(LinuxPlatformFiles, FallbackWhenTheFilesystemRefusesDirectReads) {
    // procfs has no direct I/O: the read goes the cached-pages-dropped way.
    const std::string file = "/proc/sys/kernel/ostype";
    // Only meaningful where O_DIRECT is refused on procfs.
    if (directOpenWorks(file)) GTEST_SKIP() << "this kernel accepts O_DIRECT on procfs";
    LinuxPlatform linux;
    // Zero-initialised, so after three bytes the fourth stays NUL and the string stops there.
    char dst[4] = {};
    EXPECT_EQ(linux.readFileUncached(file, 1, dst, 3), 3);
    EXPECT_EQ(std::string(dst), "inu");
}

TEST(LinuxPlatformFiles, WriteThroughAndUserFiles) {
    TempDir tmp(::testing::TempDir());
    LinuxPlatform linux;
    const std::string cmd = tmp.path() + "/CMD.CMD";
    const Bytes big = pattern(2048), small = pattern(512);
    // Each write replaces the whole file: 2048 bytes, then 512 shrinks it, then an empty write
    // leaves it at size 0.
    EXPECT_EQ(linux.writeFileThrough(cmd, big.data(), big.size()), 2048);
    EXPECT_EQ(linux.writeFileThrough(cmd, small.data(), small.size()), 512);  // truncates
    struct stat st {};
    ASSERT_EQ(::stat(cmd.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 512);
    EXPECT_EQ(linux.writeFileThrough(cmd, nullptr, 0), 0);
    ASSERT_EQ(::stat(cmd.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // A missing directory is not created, and the write reports -1.
    EXPECT_EQ(linux.writeFileThrough(tmp.path() + "/no/such/dir/CMD.CMD", small.data(), 512), -1);

    const std::string user = tmp.path() + "/game with spaces.gba";
    EXPECT_EQ(linux.writeUserFile(user, big.data(), big.size()), 2048);
    Bytes back(100);
    // Reading 100 bytes at offset 2000 of a 2048-byte file returns only the 48 that remain.
    EXPECT_EQ(linux.readUserFile(user, 2000, back.data(), 100), 48);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 48, big.begin() + 2000));
    EXPECT_EQ(linux.readUserFile(user + ".missing", 0, back.data(), 100), -1);
    EXPECT_EQ(linux.writeUserFile(tmp.path() + "/no/such/file", big.data(), 1), -1);
}

TEST(LinuxPlatformHid, MissingPathDoesNotOpen) {
    // Runs against the real host: a missing path returns nullptr, and whatever the enumeration
    // finds must carry a non-empty path.
    LinuxPlatform linux;
    EXPECT_EQ(linux.hidOpenPath("/nonexistent/hidraw99"), nullptr);
    for (const HidInterfaceInfo& info : linux.hidEnumerate()) EXPECT_FALSE(info.path.empty());
}

}  // namespace
}  // namespace cartrex::test
