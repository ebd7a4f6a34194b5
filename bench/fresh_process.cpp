/*
 * Times a named job in a new run of this same executable, so the work meets none of the parent's
 * memory. TimeInFreshProcess makes a pipe, forks, sends the child's stdout to /dev/null and
 * re-executes as "flag name fd args…". In the child, RunFreshProcessJob finds the job in the
 * registry filled by RegisterFreshProcessJob, runs it and writes its seconds to that descriptor.
 * The parent reads the pipe to end of file, reaps the child and parses the number.
 */
#include "bench/fresh_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

const char kFlag[] = "--fresh-process-job";

// A function-local static is built on first use, so registrations from static initialisers in
// other files find the map ready.
std::map<std::string, FreshProcessJob>& Jobs() {
    static std::map<std::string, FreshProcessJob> jobs;
    return jobs;
}

} // namespace

bool RegisterFreshProcessJob(const std::string& name, FreshProcessJob job) {
    Jobs()[name] = std::move(job);
    return true;
}

double TimeInFreshProcess(const std::string& name, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    std::vector<std::string> words = {"vel_bench", kFlag, name, std::to_string(fds[1])};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1.0;
    }
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    // The parent must drop its write end, or the read below never sees end of file.
    close(fds[1]);
    std::string text;
    char buf[64];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            text.append(buf, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Any failure, such as a nonzero exit (127 when execv fails) or nothing written, gives -1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return -1.0;
    return std::strtod(text.c_str(), nullptr);
}

bool RunFreshProcessJob(int argc, char** argv, int* status) {
    if (argc < 4 || std::strcmp(argv[1], kFlag) != 0) return false;
    *status = 1;
    const auto job = Jobs().find(argv[2]);
    const int fd = std::atoi(argv[3]);
    // Descriptors 0 to 2 are refused, so a bad argument cannot send the seconds to the standard
    // streams; the status stays 1.
    if (job == Jobs().end() || fd <= STDERR_FILENO) return true;
    const double seconds = job->second(std::vector<std::string>(argv + 4, argv + argc));
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.9f", seconds);
    if (seconds >= 0 && n > 0 && write(fd, text, size_t(n)) == n) *status = 0;
    close(fd);
    return true;
}
