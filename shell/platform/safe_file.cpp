#include "shell/platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One stream buffer kept for the next writer (see Open).
std::atomic<char*>& SpareBuffer() {
    static std::atomic<char*> spare{nullptr};
    return spare;
}

// The folder part of a path, with its final "/" ("" for a bare name).
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links so that a save through a link replaces the file it
// names, not the link. A dangling link leads to the file it would name.
std::string ResolveLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 32; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = readlink(p.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return p;
        std::string to(buf.data(), size_t(n));
        p = (!to.empty() && to[0] == '/') ? to : FolderOf(p) + to;
    }
    return p;
}

} // namespace

bool IsSafeWriterTemporary(const char* name) {
    return name &&
           std::strncmp(name, kSafeWriterTempPrefix, std::strlen(kSafeWriterTempPrefix)) == 0;
}

void RemoveStaleTemporaries(const char* folder) {
    std::string dir = folder && *folder ? folder : ".";
    if (dir.back() != '/') dir += '/';
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const size_t prefix = std::strlen(kSafeWriterTempPrefix);
    while (dirent* e = readdir(d)) {
        if (!IsSafeWriterTemporary(e->d_name)) continue;
        // The name carries the id of the process that wrote it; a file of a
        // process that still runs may be a save under way.
        char* end = nullptr;
        long pid = std::strtol(e->d_name + prefix, &end, 10);
        if (!end || *end != '-' || pid <= 0) continue;
        if (pid == long(getpid())) continue;
        if (kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        unlink((dir + e->d_name).c_str());
    }
    closedir(d);
}

SafeFileWriter::~SafeFileWriter() {
    Abandon();
}

bool SafeFileWriter::Fail(const char* what) {
    if (!failed)
        error = std::string(what) + " " + target + ": " + std::strerror(errno ? errno : EIO);
    failed = true;
    return false;
}

bool SafeFileWriter::Open(const char* path) {
    Abandon();
    failed = false;
    error.clear();
    target = path ? path : "";
    if (target.empty()) {
        errno = EINVAL;
        return Fail("Cannot write");
    }
    target = ResolveLinks(target);
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Fail("Cannot replace"); // a link loop, say
    if (exists) {
        // Only a regular file is replaced: a device, pipe or socket would
        // become a plain file behind the user's back.
        if (S_ISDIR(old.st_mode)) {
            errno = EISDIR;
            return Fail("Cannot replace");
        }
        if (!S_ISREG(old.st_mode)) {
            failed = true;
            error = "Cannot replace " + target + ": it is a device, pipe or socket, not a file";
            return false;
        }
        // An existing file that may not be written is not replaced behind
        // the user's back: the folder's permission alone would allow the
        // rename. A file without any write permission counts as read-only
        // even for root.
        // A read-only disk says so rather than blaming the permissions.
        if (access(target.c_str(), W_OK) != 0 && errno == EROFS) return Fail("Cannot replace");
        if (access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) {
            errno = EACCES;
            return Fail("Permission problem:");
        }
    }
    // The temporary file lives beside the target so that the rename stays
    // on one file system and replaces the target in one step. Its name is
    // hidden and says which process wrote it, so that one left by a killed
    // save is recognised and removed by the next save into the folder.
    const std::string folder = FolderOf(target);
    RemoveStaleTemporaries(folder.c_str());
    std::string pattern =
        folder + kSafeWriterTempPrefix + std::to_string(long(getpid())) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return Fail("Cannot create");
    if (exists) {
        // The replacement keeps the file's permissions and, where allowed,
        // its owner.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
        fchmod(fd, old.st_mode & 07777);
    } else {
        // mkstemp makes the file private; a new file gets the usual permissions.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    temp = name.data();
    file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        temp.clear();
        return Fail("Cannot create");
    }
    // Files are written in many pieces of a few tens of kilobytes (a packed
    // frame each), most larger than stdio's own buffer, which would then
    // pass each to the system alone: a large buffer gathers them.
    // The buffer is kept between saves: a fresh megabyte is a fresh
    // mapping, and touching its pages costs more than writing a small
    // picture.
    buffer = SpareBuffer().exchange(nullptr);
    if (!buffer) buffer = new (std::nothrow) char[kBufferBytes];
    if (buffer) std::setvbuf(file, buffer, _IOFBF, kBufferBytes);
    return true;
}

void SafeFileWriter::ReturnBuffer() {
    if (!buffer) return;
    delete[] SpareBuffer().exchange(buffer);
    buffer = nullptr;
}

bool SafeFileWriter::Write(const void* data, size_t size) {
    if (!file || failed) return false;
    if (size && std::fwrite(data, 1, size, file) != size) return Fail("Cannot write");
    return true;
}

bool SafeFileWriter::WriteU32(u32 v) {
    u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
    return Write(b, 4);
}

bool SafeFileWriter::WriteF32(f32 v) {
    u32 bits;
    std::memcpy(&bits, &v, 4);
    return WriteU32(bits);
}

bool SafeFileWriter::WriteU8(u8 v) {
    return Write(&v, 1);
}

long SafeFileWriter::Tell() const {
    return file ? std::ftell(file) : -1;
}

bool SafeFileWriter::Patch(long offset, const void* data, size_t size) {
    if (!file || failed) return false;
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, offset, SEEK_SET) != 0) return Fail("Cannot write");
    bool ok = std::fwrite(data, 1, size, file) == size;
    if (std::fseek(file, here, SEEK_SET) != 0 || !ok) return Fail("Cannot write");
    return true;
}

bool SafeFileWriter::Commit() {
    if (!file) return false;
    if (Failed()) {
        if (!failed) Fail("Cannot write");
        Abandon();
        return false;
    }
    bool ok = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    if (!ok) Fail("Cannot write");
    if (std::fclose(file) != 0 && ok) ok = Fail("Cannot write");
    file = nullptr;
    ReturnBuffer();
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = Fail("Cannot replace");
    if (!ok) {
        unlink(temp.c_str());
        temp.clear();
        return false;
    }
    temp.clear();
    // Make the rename itself durable.
    std::string folder = FolderOf(target);
    int dfd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

void SafeFileWriter::Abandon() {
    if (file) std::fclose(file);
    file = nullptr;
    ReturnBuffer();
    if (!temp.empty()) unlink(temp.c_str());
    temp.clear();
}

bool WriteFileSafely(const char* path, const void* data, size_t size, std::string* error) {
    SafeFileWriter w;
    bool ok = w.Open(path) && w.Write(data, size) && w.Commit();
    if (!ok && error) *error = w.Error();
    return ok;
}
