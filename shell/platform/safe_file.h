// The one way Velloma writes a file: into a temporary file beside the target,
// every write checked, flushed and synced, then renamed over the target. On
// any failure the old file stays as it was and the error says why.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "shell/types.h"

class SafeFileWriter {
  public:
    SafeFileWriter() = default;
    ~SafeFileWriter(); // abandons an uncommitted file
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Starts writing the file that will replace path (the file a symbolic
    // link names, for a link). An existing file that may not be written is
    // refused. false on failure.
    bool Open(const char* path);
    // Writes bytes; after the first failure every later write fails too.
    bool Write(const void* data, size_t size);
    bool WriteU32(u32 v);
    bool WriteF32(f32 v);
    bool WriteU8(u8 v);
    // The stream for code that writes with stdio itself; check Failed() after.
    FILE* Stream() const { return file; }
    bool Failed() const { return failed || (file && std::ferror(file)); }
    // Position in the file being written.
    long Tell() const;
    // Rewrites bytes already written (a length field filled in at the end).
    bool Patch(long offset, const void* data, size_t size);
    // Flushes, syncs and renames over the target. false leaves the old file.
    bool Commit();
    // Drops the temporary file; the target is untouched.
    void Abandon();
    // Why the last operation failed, for the user.
    const std::string& Error() const { return error; }
    bool IsOpen() const { return file != nullptr; }
    // Marks the file failed (what went wrong, and errno's reason); the
    // commit will then refuse it. Always false.
    bool Fail(const char* what);

  private:
    static constexpr size_t kBufferBytes = 1 << 20;
    FILE* file = nullptr;
    char* buffer = nullptr; // the stream's buffer while it is open
    void ReturnBuffer();
    std::string target, temp, error;
    bool failed = false;
};

// Temporary files of the writer are named with this prefix, the writing
// process's id and a random part; listings leave them out.
constexpr const char* kSafeWriterTempPrefix = ".velsave-";
bool IsSafeWriterTemporary(const char* name);
// Removes the temporary files that writers of processes no longer running
// left in folder (a save killed midway).
void RemoveStaleTemporaries(const char* folder);

// Writes a whole small file safely in one call. false with error filled on failure.
bool WriteFileSafely(const char* path, const void* data, size_t size, std::string* error);
