// Notes when a command starts, on the clock av_reference times its flashes by, then runs it:
// started_at FILE COMMAND [ARGUMENTS...]   writes CLOCK_MONOTONIC in nanoseconds to FILE and
// replaces itself by COMMAND. Exit status 127 when COMMAND cannot be run.
#include <cstdio>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE COMMAND [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 127;
    }
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(out, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    std::fclose(out);
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}
