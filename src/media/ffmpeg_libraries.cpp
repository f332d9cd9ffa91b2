#include "media/ffmpeg_libraries.h"

#ifdef MAROWEN_LAZY_FFMPEG

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

// The jump table of ffmpeg_lazy_x86_64.S, one entry per listed function, in the list's order.
extern "C" std::atomic<void*> MarowenFfmpegEntries[];
extern "C" std::atomic<void*> MarowenFfmpegEntriesEnd[];

namespace {

enum TLibrary { AVUTIL, SWRESAMPLE, SWSCALE, AVCODEC, AVFORMAT, LibraryCount };

// The versions the program was built against, as the linker would have asked for them.
const char* const SharedObjects[LibraryCount] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

struct TFunction {
    TLibrary Library;
    const char* Name;
};

constexpr TFunction Functions[] = {
#define MAROWEN_FFMPEG_FUNCTION(library, name) {library, #name},
#include "media/ffmpeg_functions.h"
#undef MAROWEN_FFMPEG_FUNCTION
};

struct TLoading {
    std::once_flag Once;
    bool Loaded = false;
    std::string Reason;
    std::once_flag EarlyStarted;
    std::thread Early;

    ~TLoading() {
        if (Early.joinable())
            Early.join();
    }

    void LoadOnce() {
        std::call_once(Once, [this] { Loaded = Load(); });
    }

    bool Load() {
        const size_t entries = (reinterpret_cast<uintptr_t>(MarowenFfmpegEntriesEnd) -
                                reinterpret_cast<uintptr_t>(MarowenFfmpegEntries)) /
                               sizeof(void*);
        if (entries != std::size(Functions)) {
            Reason = "the jump table does not match the list of functions";
            return false;
        }
        void* handles[LibraryCount] = {};
        for (int i = 0; i < LibraryCount; ++i) {
            // Never unloaded: the table points into them.
            handles[i] = dlopen(SharedObjects[i], RTLD_NOW | RTLD_LOCAL);
            if (!handles[i]) {
                Reason = dlerror();
                return false;
            }
        }
        // Every entry is looked up before any is set: a missing function leaves none half done.
        void* targets[std::size(Functions)] = {};
        for (size_t i = 0; i < std::size(Functions); ++i) {
            targets[i] = dlsym(handles[Functions[i].Library], Functions[i].Name);
            if (!targets[i]) {
                Reason = std::string(Functions[i].Name) + " is not in " +
                         SharedObjects[Functions[i].Library];
                return false;
            }
        }
        for (size_t i = 0; i < std::size(Functions); ++i)
            MarowenFfmpegEntries[i].store(targets[i], std::memory_order_release);
        return true;
    }
};

TLoading& Loading() {
    static TLoading loading;
    return loading;
}

} // namespace

// Called by a function's first jump; returns where the entry now leads. Without the
// libraries the program cannot go on, as it could not have started had they been linked.
extern "C" void* MarowenResolveFfmpegFunction(std::atomic<void*>* AEntry) {
    TLoading& loading = Loading();
    loading.LoadOnce();
    if (!loading.Loaded) {
        std::fprintf(stderr, "%s: the FFmpeg libraries cannot be loaded: %s\n",
                     program_invocation_short_name, loading.Reason.c_str());
        _exit(127);
    }
    return AEntry->load(std::memory_order_acquire);
}

bool LoadFfmpegLibraries(QString* AReason) {
    TLoading& loading = Loading();
    loading.LoadOnce();
    if (!loading.Loaded && AReason)
        *AReason = QString::fromStdString(loading.Reason);
    return loading.Loaded;
}

void StartLoadingFfmpegLibraries() {
    TLoading& loading = Loading();
    std::call_once(loading.EarlyStarted,
                   [&loading] { loading.Early = std::thread([&loading] { loading.LoadOnce(); }); });
}

#else

bool LoadFfmpegLibraries(QString*) {
    return true;
}

void StartLoadingFfmpegLibraries() {}

#endif
