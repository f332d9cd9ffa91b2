#include "app/long_lived_windows.h"

#include "app/fm_main.h"

#include <vector>

namespace {

struct TLongLivedWindow {
    const char* Name;
    void (*Create)();
    void (*Destroy)();
    bool (*Exists)();
};

// The creation order. Later windows join in this order after FmMain: FmSetRect, FmRect,
// FmToolBar, FmRecordBorder, FmSetWindow, FmSelectArea, FmCameraPreview.
const TLongLivedWindow kWindows[] = {
    {"FmMain", [] { FmMain = new TFmMain; },
     [] {
         delete FmMain;
         FmMain = nullptr;
     },
     [] { return FmMain != nullptr; }},
};

} // namespace

void CreateLongLivedWindows() {
    for (const TLongLivedWindow& w : kWindows)
        w.Create();
}

void DestroyLongLivedWindows() {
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
