/*
 * Manages the program's global window pointers through one ordered table of functions that create,
 * destroy and test each window. Creation walks the table forwards and destruction backwards, and
 * the name lists read the same table. Some entries also join their window to earlier ones, so an
 * entry's position matters.
 */
#include "app/long_lived_windows.h"

#include "app/fm_main.h"
#include "app/main_window_launch_shell.h"
#include "app/main_window_shell.h"
#include "control/fm_camera_preview.h"
#include "control/fm_record_border.h"
#include "control/fm_tool_bar.h"
#include "setup/area_tool_wiring.h"
#include "setup/area_tools.h"
#include "setup/fm_rect.h"
#include "setup/fm_select_area.h"
#include "setup/fm_set_rect.h"
#include "setup/fm_set_window.h"

#include <vector>

namespace {

// Plain function pointers, so the entries' lambdas capture nothing and work on the global window
// pointers.
struct TLongLivedWindow {
    const char* Name;
    void (*Create)();
    void (*Destroy)();
    bool (*Exists)();
};

// The creation order: FmMain, FmSetRect, FmRect, FmToolBar, FmRecordBorder, FmSetWindow,
// FmSelectArea, FmCameraPreview.
const TLongLivedWindow kWindows[] = {
    {"FmMain",
     [] {
         FmMain = new TFmMain;
         // FmMain is assigned before this line because its value is handed on here.
         SetAreaToolsMainWindow(FmMain);
         ConnectLaunchToMainWindow();
     },
     [] {
         // Runs while FmMain still points to a live window.
         DisconnectLaunchFromMainWindow();
         delete FmMain;
         // Exists reads this pointer, so without the reset a second destroy would delete the
         // window twice.
         FmMain = nullptr;
     },
     [] { return FmMain != nullptr; }},
    {"FmSetRect", [] { FmSetRect = new TFmSetRect; },
     [] {
         delete FmSetRect;
         FmSetRect = nullptr;
     },
     [] { return FmSetRect != nullptr; }},
    {"FmRect",
     [] {
         FmRect = new TFmRect;
         ConnectAreaToolHooks();
     },
     [] {
         delete FmRect;
         FmRect = nullptr;
     },
     [] { return FmRect != nullptr; }},
    {"FmToolBar",
     [] {
         FmToolBar = new TFmToolBar;
         // Dereferences both FmToolBar and FmMain, so the pointer above must be set and the FmMain
         // entry must stand earlier in the table.
         ConnectToolBarToMainWindow();
     },
     [] {
         delete FmToolBar;
         FmToolBar = nullptr;
     },
     [] { return FmToolBar != nullptr; }},
    {"FmRecordBorder", [] { FmRecordBorder = new TFmRecordBorder; },
     [] {
         delete FmRecordBorder;
         FmRecordBorder = nullptr;
     },
     [] { return FmRecordBorder != nullptr; }},
    {"FmSetWindow", [] { FmSetWindow = new TFmSetWindow; },
     [] {
         delete FmSetWindow;
         FmSetWindow = nullptr;
     },
     [] { return FmSetWindow != nullptr; }},
    {"FmSelectArea", [] { FmSelectArea = new TFmSelectArea; },
     [] {
         delete FmSelectArea;
         FmSelectArea = nullptr;
     },
     [] { return FmSelectArea != nullptr; }},
    {"FmCameraPreview", [] { FmCameraPreview = new TFmCameraPreview; },
     [] {
         delete FmCameraPreview;
         FmCameraPreview = nullptr;
     },
     [] { return FmCameraPreview != nullptr; }},
};

} // namespace

// Expects none of the windows to exist: Create assigns the pointers without a test, so a repeat
// call is valid only after DestroyLongLivedWindows.
void CreateLongLivedWindows() {
    for (const TLongLivedWindow& w : kWindows)
        w.Create();
}

void DestroyLongLivedWindows() {
    // FmCameraPreview goes first and FmMain last. The Exists test skips windows that were not
    // created or are already gone, so a second call does nothing.
    for (auto it = std::rbegin(kWindows); it != std::rend(kWindows); ++it) {
        if (it->Exists())
            it->Destroy();
    }
}

QStringList LongLivedWindowNames() {
    QStringList names;
    for (const TLongLivedWindow& w : kWindows)
        names.append(QString::fromLatin1(w.Name));
    return names;
}

QStringList ExistingLongLivedWindows() {
    QStringList names;
    for (const TLongLivedWindow& w : kWindows) {
        if (w.Exists())
            names.append(QString::fromLatin1(w.Name));
    }
    return names;
}
