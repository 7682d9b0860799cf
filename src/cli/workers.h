#pragma once

#include <string>
#include <vector>

// A worker process that has ended: its exit status (or 128 + the signal
// that ended it) and what it wrote.
struct WorkerResult {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs `program` once for each argument list, all at once, each in a process
// of its own, and waits for them all. Their output is kept apart (a file in
// memory each), so that one logger's lines never mix with another's.
std::vector<WorkerResult> RunWorkers(const std::string& program, const std::vector<std::vector<std::string>>& argvs);

// The program file of this process, for starting copies of it.
std::string OwnProgram();
