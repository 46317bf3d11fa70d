#include "cli/commands/package_fs.h"

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Mounted {
    RandomReader* reader;
    std::map<std::string, ShownFile> files;  // by name
    uid_t owner;
    gid_t group;
    std::time_t newest;  // the root's time: that of its newest file
};

Mounted& The() { return *static_cast<Mounted*>(fuse_get_context()->private_data); }

// The file at a path of the mount: "/NAME"; null for the root or none.
const ShownFile* FileAt(const char* path) {
    const auto it = The().files.find(path + 1);
    return it == The().files.end() ? nullptr : &it->second;
}

int GetAttributes(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    st->st_uid = The().owner;
    st->st_gid = The().group;
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        st->st_mtime = st->st_atime = st->st_ctime = The().newest;
        return 0;
    }
    const ShownFile* file = FileAt(path);
    if (file == nullptr) return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = off_t(file->size);
    st->st_blocks = blkcnt_t((file->size + 511) / 512);
    st->st_mtime = st->st_atime = st->st_ctime = file->modified;
    return 0;
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    for (const auto& [name, file] : The().files)
        if (fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags(0)) != 0) break;
    return 0;
}

int Open(const char* path, fuse_file_info* info) {
    const ShownFile* file = FileAt(path);
    if (file == nullptr) return -ENOENT;
    if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    info->fh = file->index;
    // Nothing changes the files: what the kernel keeps of them stays true.
    info->keep_cache = 1;
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    const int64_t n = The().reader->ReadAt(uint32_t(info->fh), uint64_t(offset), buffer, size);
    return n < 0 ? -EIO : int(n);
}

int StatFileSystem(const char*, struct statvfs* st) {
    std::memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = 512;
    uint64_t blocks = 0;
    for (const auto& [name, file] : The().files) blocks += (file.size + 511) / 512;
    st->f_blocks = blocks;
    st->f_files = The().files.size();
    st->f_namemax = 255;
    return 0;
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // The names and sizes never change while mounted.
    config->entry_timeout = config->attr_timeout = 3600;
    config->kernel_cache = 1;
    return fuse_get_context()->private_data;
}

// A value inside -o: its commas and backslashes escaped.
std::string OptionValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == ',' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

bool ServePackage(RandomReader* reader, const std::vector<ShownFile>& files,
                  const std::string& name, const std::string& mountpoint,
                  const std::vector<std::string>& options, const std::function<bool()>& ready) {
    Mounted mounted{reader, {}, ::getuid(), ::getgid(), 0};
    for (const ShownFile& file : files) {
        mounted.files.emplace(file.name, file);
        mounted.newest = std::max(mounted.newest, file.modified);
    }

    fuse_operations ops = {};
    ops.getattr = GetAttributes;
    ops.readdir = ReadDirectory;
    ops.open = Open;
    ops.read = Read;
    ops.statfs = StatFileSystem;
    ops.init = Init;

    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&args, "tavpkg");
    fuse_opt_add_arg(
        &args, ("-oro,default_permissions,subtype=tavpkg,fsname=" + OptionValue(name)).c_str());
    for (const std::string& o : options) fuse_opt_add_arg(&args, ("-o" + o).c_str());
    fuse* fs = fuse_new(&args, &ops, sizeof ops, &mounted);
    fuse_opt_free_args(&args);
    if (fs == nullptr) return false;
    if (fuse_mount(fs, mountpoint.c_str()) != 0) {
        fuse_destroy(fs);
        return false;
    }
    // Told to end, the file system unmounts itself: FUSE's handlers end the
    // loop, and they take a signal only where none is set.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    fuse_session* session = fuse_get_session(fs);
    // However the loop ends (unmounted, or told to end), the mount is done.
    const bool served = fuse_set_signal_handlers(session) == 0 && ready();
    if (served) fuse_loop_mt(fs, 0);
    fuse_remove_signal_handlers(session);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return served;
}
