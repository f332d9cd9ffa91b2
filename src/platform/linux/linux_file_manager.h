#pragma once

#include "platform/file_manager.h"

#include <chrono>

// Files, folders and pages open through xdg-open, whose failure (no program for the type, no
// desktop) is its exit status. Items are shown by the FileManager1 D-Bus service of the
// session (ShowItems); without it, or when it fails, the file's folder opens instead.
class LinuxFileManager : public IFileManager {
public:
    void Open(const QUrl& url, std::function<void()> failed) override;
    void ShowItem(const QString& file, const QString& folder,
                  std::function<void()> failed) override;

    // xdg-open may run a program in the foreground and end with it: only an end within this
    // time is its answer.
    static constexpr std::chrono::seconds AnswerTime{10};
};
