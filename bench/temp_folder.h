// The folder the benchmarks write their files in: made on first use in
// $TMPDIR (/tmp when not set), and removed with everything in it when the
// program ends, so that runs leave nothing behind.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

inline const std::string& BenchFolder() {
    struct Folder {
        std::string path;
        Folder() {
            const char* tmp = getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vel_bench_XXXXXX";
            const char* d = mkdtemp(&pattern[0]);
            path = d ? d : "";
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder folder;
    return folder.path;
}

// A new folder inside it, for one fixture's files.
inline std::string BenchSubfolder() {
    std::string pattern = BenchFolder() + "/XXXXXX";
    const char* d = mkdtemp(&pattern[0]);
    return d ? std::string(d) : BenchFolder();
}
