// Measuring work in a process of its own: the benchmark program starts
// itself again for one job, the job times itself there and hands the seconds
// back through a pipe. A first load in a fresh process is measured so: every
// page it writes is new to the process, as in a program just started, and
// none of the memory the parent process already had serves it.
#pragma once
#include <functional>
#include <string>
#include <vector>

// A job a fresh process runs: it does its own untimed set-up, times its work
// and returns the seconds, or a negative number when it failed.
using FreshProcessJob = std::function<double(const std::vector<std::string>& args)>;

// Makes a job known by name; returns true, for use in a static initialiser.
bool RegisterFreshProcessJob(const std::string& name, FreshProcessJob job);

// Runs the job in a new process of the benchmark program; its seconds, or a
// negative number when it failed or could not be started. Its output goes
// nowhere.
double TimeInFreshProcess(const std::string& name, const std::vector<std::string>& args);

// The benchmark program's main calls this first: true when the process was
// started for a job, which has then run; *status is the exit status.
bool RunFreshProcessJob(int argc, char** argv, int* status);
