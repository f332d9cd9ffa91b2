/*
 * Keeps the last error the FFmpeg libraries logged on a thread, and loads libavdevice at run time.
 * AvReason prefers that line over the generic error code text and clears it, so callers empty it
 * with TakeAvLogError before a call whose failure they will report.
 */
#include "media/av_support.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>

extern "C" {
#include <libavdevice/version_major.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
}

namespace {
thread_local std::string t_lastError;

void LogCallback(void* avcl, int level, const char* fmt, va_list args) {
    // FFmpeg's level numbers grow as severity falls, so this drops warnings and chatter.
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int printPrefix = 0; // no "[codec @ 0x...]" in messages
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(avcl, level, fmt, copy, line, sizeof(line), &printPrefix);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // A line left empty by the trimming does not replace an error kept earlier.
    if (!text.empty())
        t_lastError = text;
}
} // namespace

QString AvErrorText(int AError) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(AError, text, sizeof(text));
    return QString::fromUtf8(text);
}

void InstallAvLogCapture() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogCallback); });
}

QString TakeAvLogError() {
    QString text = QString::fromStdString(t_lastError);
    t_lastError.clear();
    return text;
}

QString AvReason(int AError) {
    const QString logged = TakeAvLogError();
    if (!logged.isEmpty())
        return QStringLiteral(" (%1)").arg(logged);
    return QStringLiteral(" (%1)").arg(AvErrorText(AError));
}

bool RegisterAvDevices() {
    // The static initializer runs once even with several threads calling, and a failure is
    // remembered too.
    static const bool registered = [] {
        // Never unloaded: its inputs stay registered with libavformat.
        void* library = dlopen("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR),
                               RTLD_NOW | RTLD_GLOBAL);
        auto registerAll =
            library ? reinterpret_cast<void (*)()>(dlsym(library, "avdevice_register_all"))
                    : nullptr;
        if (!registerAll)
            return false;
        registerAll();
        return true;
    }();
    return registered;
}
