/*
 * Keeps the appliers of all registrations in one list, from which each registration's destructor
 * removes its own by id. RunAll walks a copy of that list stage by stage but asks the live list
 * before each call, so an applier may add or remove registrations while it runs.
 */
#include "lang/text_registration.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct TEntry {
    quint64 Id;
    TTextStage Stage;
    // Shared so that a run keeps the applier alive even if its window unregisters it.
    std::shared_ptr<TTextApplier> Applier;
};

std::vector<TEntry>& Entries() {
    static std::vector<TEntry> entries;
    return entries;
}

quint64 g_nextId = 1;

// Relies on ToolBar being the last stage; RunAll would not reach a stage placed after it.
constexpr int kStageCount = int(TTextStage::ToolBar) + 1;

bool IsRegistered(quint64 id) {
    const auto& entries = Entries();
    return std::any_of(entries.begin(), entries.end(),
                       [id](const TEntry& e) { return e.Id == id; });
}

} // namespace

TTextRegistration::~TTextRegistration() {
    auto& entries = Entries();
    std::erase_if(entries, [this](const TEntry& e) { return FIds.contains(e.Id); });
}

void TTextRegistration::Add(TTextStage stage, TTextApplier applier) {
    const quint64 id = g_nextId++;
    Entries().push_back({id, stage, std::make_shared<TTextApplier>(std::move(applier))});
    FIds.append(id);
}

void TTextRegistration::RunAll(const TTextTable& table,
                               const std::function<void(TTextStage)>& beforeStage) {
    // A copy: appliers may create or destroy windows.
    const std::vector<TEntry> snapshot = Entries();
    for (int s = 0; s < kStageCount; ++s) {
        const auto stage = TTextStage(s);
        if (beforeStage)
            beforeStage(stage);
        // An applier added during the run is not in the copy and waits for the next run.
        for (const TEntry& e : snapshot) {
            if (e.Stage == stage && IsRegistered(e.Id))
                (*e.Applier)(table);
        }
    }
}
