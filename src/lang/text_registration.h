#pragma once

#include "lang/text_table.h"

#include <QList>
#include <functional>

// The places ApplyLanguage writes to, in the order it writes them. A window registers the
// stages it owns; within one stage, appliers run in registration order.
enum class TTextStage {
    MainCaption,
    PublicTexts, // filled by ApplyLanguage itself, after the main caption
    TrayMenu,    // tray hint and tray menu items
    MainMenu,
    RecordAreaButton,
    RecordAreaDialog,
    RecordWindowButton,
    RecordWindowDialog,
    RecordFullScreenButton,
    RecordFullScreenDialog,
    RecordCameraButton,
    RecordCameraDialog,
    ViewFileButton,
    SettingsButton,
    SettingsDialog,
    ExitButton,
    ExitDialog,
    CompletedWindow,
    ToolBar,
};

using TTextApplier = std::function<void(const TTextTable&)>;

// A window's text appliers; they take part in every ApplyLanguage while this object lives, so
// a window holds one as a member and its texts stop being written when it is destroyed.
// UI thread only.
class TTextRegistration {
public:
    TTextRegistration() = default;
    TTextRegistration(const TTextRegistration&) = delete;
    TTextRegistration& operator=(const TTextRegistration&) = delete;
    ~TTextRegistration();

    void Add(TTextStage stage, TTextApplier applier);

    // Runs every live applier in stage order; `beforeStage` is called once before each
    // stage's appliers (also for stages without any). Appliers removed meanwhile are skipped.
    static void RunAll(const TTextTable& table, const std::function<void(TTextStage)>& beforeStage);

private:
    QList<quint64> FIds;
};
