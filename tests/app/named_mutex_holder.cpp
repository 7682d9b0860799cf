// A second process for the start-up guard's tests: creates the named mutex
// given as its first argument, in the scope given as its second, says "held", "exists" or "failed" on standard
// output, and keeps it until its standard input closes (or it is killed).
#include <unistd.h>

#include <cstdio>

#include "platform/named_mutex.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    SetNamedMutexScope(argv[2]);
    const NamedMutex mutex = NamedMutex::Create(argv[1]);
    std::printf("%s\n", mutex.Held() ? "held" : mutex.AlreadyExists() ? "exists" : "failed");
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
