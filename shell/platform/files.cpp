/*
 * Reads files while refusing anything that is not a regular file, and gives a reason text through
 * an optional std::string pointer whenever it refuses. On top of that sit a whole-file reader with
 * a size limit and a probe that tells whether a folder accepts new files. CStdFileSystem hands out
 * stdio streams through a fixed table of handle slots. CFileSystemList searches the file systems
 * it holds, in slot order, for a name to load. CLinuxDir walks one folder at a time, keeping its
 * base path and the last entry's time and size in variables at file scope.
 */
#include "shell/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

CFileSystemList theFileSystemList;
CLinuxDir theDir;
CPlatformCheck thePlatformCheck;

// ---- reading and probing ---------------------------------------------------

namespace {

const char* NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return "It is a folder, not a file.";
    if (S_ISFIFO(mode)) return "It is a pipe, not a file.";
    if (S_ISSOCK(mode)) return "It is a socket, not a file.";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a file.";
    return "It is not a regular file.";
}

// Stores the text only when a place for it was given, and returns false so callers can return its
// result directly.
bool Refuse(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// The same for a function that returns a descriptor.
int RefuseOpen(std::string* why, const std::string& text) {
    Refuse(why, text);
    return -1;
}

} // namespace

// Returns a descriptor or -1. If stat fails, for a missing file say, the open below reports errno
// instead. O_NONBLOCK keeps the open from hanging on a pipe that appears between stat and open.
// O_NOCTTY keeps a terminal from becoming the controlling one.
int OpenRegularFile(const char* path, std::string* why, u64* size) {
    if (!path || !*path) return RefuseOpen(why, "No file name.");
    // Looked at before it is opened, so that a device is never opened at
    // all; looked at again through the descriptor, which is what is read.
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return RefuseOpen(why, NotRegularReason(st.st_mode));
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return RefuseOpen(why, std::string("Cannot open the file: ") + std::strerror(errno));
    // Checks the file actually opened, in case the path was replaced after the stat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return RefuseOpen(why, NotRegularReason(st.st_mode));
    }
    // Blocking is turned back on, so reads through this descriptor wait for data as usual.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int e = errno;
        close(fd);
        return RefuseOpen(why, std::strerror(e));
    }
    if (size) *size = u64(st.st_size);
    return fd;
}

// On an fdopen failure the descriptor is closed and null returned, with the reason from errno.
FILE* OpenRegularStream(const char* path, std::string* why, u64* size) {
    const int fd = OpenRegularFile(path, why, size);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int e = errno;
        close(fd);
        Refuse(why, std::strerror(e));
    }
    return f;
}

// Size minus current position: a 100-byte file read up to 30 leaves 70. It is false when the
// stream is not a regular file or stands beyond its end.
bool BytesLeftInRegularFile(FILE* stream, u64* left) {
    struct stat st;
    const long here = std::ftell(stream);
    if (here < 0 || fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < here)
        return false;
    *left = u64(st.st_size - here);
    return true;
}

// The buffer is emptied first, so every failure leaves it empty. The limit is checked before
// allocating: a 2 MiB file against a 1 MiB limit is refused without reading.
bool ReadRegularFile(const char* path, u64 limit, std::vector<u8>& bytes, std::string* why) {
    bytes.clear();
    u64 size = 0;
    const int fd = OpenRegularFile(path, why, &size);
    if (fd < 0) return false;
    if (size > limit) {
        close(fd);
        return Refuse(why, "The file is too large to be of this kind.");
    }
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        close(fd);
        return Refuse(why, "There is not enough memory to read the file.");
    }
    // The size was taken before reading; a file that grows meanwhile is
    // read only as far as it was, one that shrinks as far as it goes.
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            close(fd);
            bytes.clear();
            return Refuse(why, std::strerror(e));
        }
        if (n == 0) break;
        got += size_t(n);
    }
    close(fd);
    bytes.resize(got);
    return true;
}

// Creates and at once removes a file named .veltouch-<pid>-<serial>.bin; an empty folder means the
// current one. O_EXCL with O_NOFOLLOW only succeeds on a name that did not exist, so nothing
// already there is touched. The static serial gives later calls new names, and any error other
// than an existing name stops at once.
bool FolderAcceptsNewFiles(const std::string& folder, std::string* why) {
    static unsigned serial = 0;
    const std::string base = (folder.empty() ? std::string(".") : folder) + "/.veltouch-" +
                             std::to_string(long(getpid())) + "-";
    // A name taken already (by anything: a file, a link) is passed over.
    for (int tries = 0; tries < 16; tries++) {
        const std::string probe = base + std::to_string(++serial) + ".bin";
        const int fd =
            open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
            return true;
        }
        if (errno != EEXIST) return Refuse(why, std::strerror(errno));
    }
    return Refuse(why, "Every name tried is taken.");
}

// ---- CStdFileSystem --------------------------------------------------------

CStdFileSystem::CStdFileSystem() {
    // Each slot starts unused and carries its own index.
    for (int i = 0; i < kHandles; i++) {
        handles[i] = {0, u32(i)};
        streams[i] = nullptr;
    }
}

// Any streams still open when the table goes are closed here.
CStdFileSystem::~CStdFileSystem() {
    for (int i = 0; i < kHandles; i++)
        if (handles[i].used && streams[i]) std::fclose(streams[i]);
}

// Only pointers into this object's own table give a stream. Any other pointer gives null, so each
// method below then returns -1 or 0.
FILE* CStdFileSystem::StreamOf(FileHandleSlot* h) {
    if (!h || h < handles || h >= handles + kHandles) return nullptr;
    return streams[h - handles];
}

// Takes the first free slot. Plain read modes go through OpenRegularStream, while modes with '+'
// or for writing go to fopen unchecked. With every slot used, the refusal is "Too many files are
// open".
FileHandleSlot* CStdFileSystem::Open(const char* name, const char* mode, std::string* why) {
    if (!name || !mode) {
        Refuse(why, "No file name.");
        return nullptr;
    }
    for (int i = 0; i < kHandles; i++) {
        if (handles[i].used) continue;
        // Files are only ever read through here, and only regular ones.
        const bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
        FILE* f = reading ? OpenRegularStream(name, why) : std::fopen(name, mode);
        if (!f) {
            // For reading, OpenRegularStream has already written the reason.
            if (!reading) Refuse(why, std::string("Cannot open the file: ") + std::strerror(errno));
            return nullptr;
        }
        streams[i] = f;
        handles[i].used = 1;
        return &handles[i];
    }
    Refuse(why, "Too many files are open.");
    return nullptr;
}

i32 CStdFileSystem::Close(FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    if (!f) return -1;
    std::fclose(f);
    streams[h - handles] = nullptr;
    h->used = 0;
    return 0;
}

i32 CStdFileSystem::Tell(FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    // The position is cut to i32.
    return f ? i32(std::ftell(f)) : -1;
}

i32 CStdFileSystem::Seek(FileHandleSlot* h, i32 offset, i32 origin) {
    FILE* f = StreamOf(h);
    if (!f) return -1;
    // Origins 0, 1 and 2 stand for set, current and end; anything else gives -1.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return std::fseek(f, offset, whence[origin]);
}

size_t CStdFileSystem::Read(void* buf, size_t size, size_t count, FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    return f ? std::fread(buf, size, count, f) : 0;
}

size_t CStdFileSystem::Write(const void* buf, size_t size, size_t count, FileHandleSlot* h) {
    FILE* f = StreamOf(h);
    return f ? std::fwrite(buf, size, count, f) : 0;
}

// ---- CFileSystemList -------------------------------------------------------

u32 CFileSystemList::Add(CAbstractFileSystem* fs) {
    // Fills the first empty slot and returns 1, or 0 when all are taken.
    for (auto& s : systems) {
        if (s) continue;
        s = fs;
        count++;
        return 1;
    }
    return 0;
}

u32 CFileSystemList::Remove(CAbstractFileSystem* fs) {
    for (auto& s : systems) {
        // A null pointer is never removed, even though empty slots hold null.
        if (s != fs || !fs) continue;
        s = nullptr;
        count--;
        return 1;
    }
    return 0;
}

// The first system in slot order that opens the name for reading wins, and its trial handle is
// closed again. Each failed attempt overwrites why, so it ends with the last system's reason.
CAbstractFileSystem* CFileSystemList::Find(const char* name, std::string* why) {
    if (!name) return nullptr;
    for (auto* fs : systems) {
        if (!fs) continue;
        if (FileHandleSlot* h = fs->Open(name, "rb", why)) {
            fs->Close(h);
            return fs;
        }
    }
    return nullptr;
}

// The size comes from seeking to the end. A given buffer must hold the whole file. Without one,
// bufferSize acts as a cap (0: none) and size + 1 bytes are allocated with new[]: a 10-byte file
// gets 11 bytes. Only the first system that opens the file is used; a failure there returns null
// without trying the others.
u8* CFileSystemList::LoadFile(const char* name, u8* buffer, size_t bufferSize, size_t* sizeOut) {
    if (!name) return nullptr;
    for (auto* fs : systems) {
        if (!fs) continue;
        FileHandleSlot* h = fs->Open(name, "rb", nullptr);
        if (!h) continue;
        i32 size = -1;
        if (fs->Seek(h, 0, 2) == 0) size = fs->Tell(h);
        if (size < 0 || fs->Seek(h, 0, 0) != 0 || (buffer && size_t(size) > bufferSize) ||
            (!buffer && bufferSize && size_t(size) > bufferSize)) {
            fs->Close(h);
            return nullptr;
        }
        u8* out = buffer ? buffer : new (std::nothrow) u8[size_t(size) + 1];
        if (!out) {
            fs->Close(h);
            return nullptr;
        }
        // An empty file reads nothing and still returns its allocation.
        size_t got = size ? fs->Read(out, 1, size_t(size), h) : 0;
        fs->Close(h);
        if (got != size_t(size)) {
            if (!buffer) delete[] out;
            return nullptr;
        }
        if (sizeOut) *sizeOut = size_t(size);
        return out;
    }
    return nullptr;
}

// ---- CLinuxDir -------------------------------------------------------------

namespace {
// These are shared by every CLinuxDir, not held per object.
char listingBasePath[4096];
u32 lastFileTime;
u64 lastFileSize;
} // namespace

CLinuxDir::~CLinuxDir() {
    CloseListing();
}

void CLinuxDir::CloseListing() {
    if (listing) closedir(static_cast<DIR*>(listing));
    listing = nullptr;
}

// Returns 1 for a folder. For anything else it records the modification time and size that
// LastFileTime and LastFileSize report. stat follows links.
u32 CLinuxDir::IsFolder(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        // A broken link or an entry we may not read counts as an empty file.
        lastFileTime = lastFileSize = 0;
        return 0;
    }
    if (S_ISDIR(st.st_mode)) return 1;
    lastFileTime = u32(st.st_mtime);
    lastFileSize = u64(st.st_size);
    return 0;
}

// Any earlier listing is closed first. Entries are joined to the path with no separator added, so
// the path must end in '/' for their names to be found.
const char* CLinuxDir::FindFirst(const char* path, bool folders) {
    CloseListing();
    if (!path || std::strlen(path) >= sizeof listingBasePath) return nullptr;
    std::strcpy(listingBasePath, path);
    listing = opendir(path);
    if (!listing) return nullptr;
    return FindNext(folders);
}

const char* CLinuxDir::FindNext(bool folders) {
    if (!listing) return nullptr;
    char full[sizeof listingBasePath + 256];
    while (dirent* e = readdir(static_cast<DIR*>(listing))) {
        size_t nameLen = std::strlen(e->d_name);
        // Names that cannot be held are skipped rather than cut.
        if (nameLen >= sizeof name) continue;
        std::snprintf(full, sizeof full, "%s%s", listingBasePath, e->d_name);
        // "." and ".." come through readdir as folders and are not skipped here.
        if ((IsFolder(full) == 1) != folders) continue;
        std::memcpy(name, e->d_name, nameLen + 1);
        return name;
    }
    // At the end the listing is closed, so further FindNext calls return null.
    CloseListing();
    return nullptr;
}

const char* CLinuxDir::FindFirstDir(const char* path) {
    return FindFirst(path, true);
}
const char* CLinuxDir::FindNextDir() {
    return FindNext(true);
}
const char* CLinuxDir::FindFirstFile(const char* path) {
    return FindFirst(path, false);
}
const char* CLinuxDir::FindNextFile() {
    return FindNext(false);
}
u32 CLinuxDir::LastFileTime() const {
    return lastFileTime;
}
u64 CLinuxDir::LastFileSize() const {
    return lastFileSize;
}

// Counts '/' after the first character, and does not count one trailing slash: "/home/user/" has
// slashes at 5 and 10, which is 2, and the trailing one leaves 1. "/" gives 0.
u32 CLinuxDir::PathDepth(const char* path) {
    if (!path || !*path) return 0;
    u32 n = 0;
    size_t len = std::strlen(path);
    for (size_t i = 1; i < len; i++)
        if (path[i] == '/') n++;
    if (path[len - 1] == '/' && n > 0) n--;
    return n;
}
