#include "shell/platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    // The temporary file lives beside the target so that the rename stays
    // on one file system and replaces the target in one step.
    std::string pattern = target + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return Fail("Cannot create");
    // mkstemp makes the file private; a saved file gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    temp = name.data();
    file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        temp.clear();
        return Fail("Cannot create");
    }
    return true;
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
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = Fail("Cannot replace");
    if (!ok) {
        unlink(temp.c_str());
        temp.clear();
        return false;
    }
    temp.clear();
    // Make the rename itself durable.
    std::string folder = target.substr(0, target.find_last_of('/') + 1);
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
    if (!temp.empty()) unlink(temp.c_str());
    temp.clear();
}

bool WriteFileSafely(const char* path, const void* data, size_t size, std::string* error) {
    SafeFileWriter w;
    bool ok = w.Open(path) && w.Write(data, size) && w.Commit();
    if (!ok && error) *error = w.Error();
    return ok;
}
