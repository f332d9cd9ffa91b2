/*
 * Ties a shared flag cell's registry entry to one object's lifetime: registered on construction,
 * withdrawn on destruction.
 */
#include "media/pause_flag.h"

#include "media/live_object_registry.h"

TPauseFlag::TPauseFlag() : FCell(std::make_shared<TPauseFlagCell>()) {
    FId = TLiveObjectRegistry::Instance().Register(FCell);
}

TPauseFlag::~TPauseFlag() {
    TLiveObjectRegistry::Instance().Unregister(FId);
}

QString TPauseFlag::IdText() const {
    return TLiveObjectRegistry::IdText(FId);
}
