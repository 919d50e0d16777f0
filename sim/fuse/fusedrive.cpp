// libfuse3 high-level operations over the reader model: three files in the root, every
// open with direct_io so no read is answered from the page cache, and a command-file
// write executed while the write call is in the kernel.
#define FUSE_USE_VERSION 31
#include "sim/fuse/fusedrive.h"

#include "sim/readermodel.h"

#include <fuse.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cartrex::sim {

namespace {
ReaderModel& readerOf()
{
    return *static_cast<ReaderModel*>(fuse_get_context()->private_data);
}

bool fileName(const char* path, std::string& name)
{
    if (path[0] != '/')
        return false;
    name = path + 1;
    return ReaderModel::isDriveFile(name);
}

void* fsInit(fuse_conn_info* conn, fuse_config* config)
{
    conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    return fuse_get_context()->private_data;
}

int fsGetattr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    std::string name;
    if (!fileName(path, name) || !readerOf().driveVisible())
        return -ENOENT;
    st->st_mode = S_IFREG | 0644;
    st->st_nlink = 1;
    st->st_size = readerOf().fileSize(name);
    // What a FAT drive reports: its cluster size, far above the device's 512-byte sectors.
    st->st_blksize = 32768;
    return 0;
}

int fsReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    if (readerOf().driveVisible())
        for (const char* name : {kCommandFile, kStatusFile, kDumpFile})
            fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int openCommon(const char* path, fuse_file_info* fi, bool truncate)
{
    std::string name;
    if (!fileName(path, name) || !readerOf().driveVisible())
        return -ENOENT;
    fi->direct_io = 1;
    fi->keep_cache = 0;
    bool writing = (fi->flags & O_ACCMODE) != O_RDONLY;
    if (writing && name != kCommandFile)
        return -EACCES;
    if (writing && truncate && !readerOf().beginCommandWrite())
        return -EIO;
    return 0;
}

int fsOpen(const char* path, fuse_file_info* fi)
{
    return openCommon(path, fi, (fi->flags & O_TRUNC) != 0);
}

int fsCreate(const char* path, mode_t, fuse_file_info* fi)
{
    return openCommon(path, fi, true);
}

int fsTruncate(const char* path, off_t size, fuse_file_info*)
{
    std::string name;
    if (!fileName(path, name) || name != kCommandFile)
        return -EACCES;
    if (size != 0)
        return -EINVAL;
    return readerOf().beginCommandWrite() ? 0 : -EIO;
}

int fsRead(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    std::string name;
    if (!fileName(path, name))
        return -ENOENT;
    long long n = readerOf().readFile(name, offset, buffer, size);
    return n < 0 ? -EIO : static_cast<int>(n);
}

int fsWrite(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    std::string name;
    if (!fileName(path, name) || name != kCommandFile)
        return -EACCES;
    long long n = readerOf().writeCommandPiece(offset, buffer, size);
    return n < 0 ? -EIO : static_cast<int>(n);
}

int fsRelease(const char* path, fuse_file_info* fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        readerOf().endCommandWrite();
    return 0;
}

int fsFsync(const char*, int, fuse_file_info*)
{
    return 0;  // every packet already ran when its bytes arrived
}

fuse_operations makeOperations()
{
    fuse_operations ops{};
    ops.init = fsInit;
    ops.getattr = fsGetattr;
    ops.readdir = fsReaddir;
    ops.open = fsOpen;
    ops.create = fsCreate;
    ops.truncate = fsTruncate;
    ops.read = fsRead;
    ops.write = fsWrite;
    ops.release = fsRelease;
    ops.fsync = fsFsync;
    return ops;
}
}  // namespace

FuseDrive::FuseDrive(ReaderModel& reader) : reader_(reader) {}

FuseDrive::~FuseDrive()
{
    unmount();
}

bool FuseDrive::mount(const std::string& directory, std::string* whyNot)
{
    auto fail = [&](const std::string& why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    if (fuse_)
        return fail("already mounted");
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return fail("/dev/fuse is not available");
    static const fuse_operations ops = makeOperations();
    char program[] = "cartrex-sim";
    char* argv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    fuse_ = fuse_new(&args, &ops, sizeof ops, &reader_);
    fuse_opt_free_args(&args);
    if (!fuse_)
        return fail("fuse_new failed");
    if (fuse_mount(fuse_, directory.c_str()) != 0) {
        fuse_destroy(fuse_);
        fuse_ = nullptr;
        return fail("the kernel refused to mount " + directory);
    }
    directory_ = directory;
    ::fuse* f = fuse_;
    loop_ = std::thread([f] { fuse_loop(f); });
    return true;
}

void FuseDrive::unmount()
{
    if (!fuse_)
        return;
    fuse_exit(fuse_);
    fuse_unmount(fuse_);
    if (loop_.joinable())
        loop_.join();
    fuse_destroy(fuse_);
    fuse_ = nullptr;
}

std::string FuseDrive::root() const
{
    return directory_.empty() ? std::string() : directory_ + "/";
}

TempFuseMount::TempFuseMount(ReaderModel& reader) : drive_(reader)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cartrex-fuse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        why_ = "no temporary folder";
        return;
    }
    directory_ = pattern;
    drive_.mount(directory_, &why_);
}

TempFuseMount::~TempFuseMount()
{
    drive_.unmount();
    if (!directory_.empty())
        ::rmdir(directory_.c_str());
}

}  // namespace cartrex::sim
