// Notes when a recording's file first holds a picture, on the clock av_reference times its
// flashes by: written_at OUT PATH BYTES SECONDS   polls PATH (a file, or a folder: the first
// file in it) every millisecond until it holds BYTES or more, then writes CLOCK_MONOTONIC in
// nanoseconds to OUT. A file's headers are a few kilobytes and a full-screen picture tens of
// them, so BYTES above the headers stands for the first picture in the file. Exit status 1
// when SECONDS pass first.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

uintmax_t SizeOf(const fs::path& APath) {
    std::error_code error;
    if (fs::is_directory(APath, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(APath, error))
            if (entry.is_regular_file(error))
                return entry.file_size(error);
        return 0;
    }
    const uintmax_t size = fs::file_size(APath, error);
    return error ? 0 : size;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s OUT PATH BYTES SECONDS\n", argv[0]);
        return 2;
    }
    const uintmax_t bytes = std::strtoull(argv[3], nullptr, 10);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[4]));
    while (SizeOf(argv[2]) < bytes) {
        if (std::chrono::steady_clock::now() > deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    std::fclose(out);
    return 0;
}
