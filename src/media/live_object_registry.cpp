/*
 * Maps numeric ids to shared objects of mixed types behind one mutex; an entry keeps its
 * registered type beside the type-erased pointer, so that FindAny can refuse a request for another
 * type.
 */
#include "media/live_object_registry.h"

TLiveObjectRegistry& TLiveObjectRegistry::Instance() {
    static TLiveObjectRegistry registry;
    return registry;
}

int64_t TLiveObjectRegistry::RegisterAny(std::shared_ptr<void> AObject, std::type_index AType) {
    std::lock_guard lock(FMutex);
    const int64_t id = FNextId++;
    FObjects.emplace(id, TEntry{std::move(AObject), AType});
    return id;
}

void TLiveObjectRegistry::Unregister(int64_t AId) {
    // Declared before the lock, so it is destroyed after the mutex is released: an object whose
    // destructor calls the registry again does not deadlock.
    std::shared_ptr<void> last; // released outside the lock
    std::lock_guard lock(FMutex);
    auto it = FObjects.find(AId);
    if (it == FObjects.end())
        return;
    last = std::move(it->second.Object);
    FObjects.erase(it);
}

std::shared_ptr<void> TLiveObjectRegistry::FindAny(int64_t AId, std::type_index AType) const {
    std::lock_guard lock(FMutex);
    auto it = FObjects.find(AId);
    if (it == FObjects.end() || it->second.Type != AType)
        return nullptr;
    return it->second.Object;
}

bool TLiveObjectRegistry::ParseId(std::string_view AText, int64_t& AId) {
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the sum below cannot
    // overflow.
    if (AText.empty() || AText.size() > 18)
        return false;
    int64_t value = 0;
    for (char c : AText) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value <= 0)
        return false;
    AId = value;
    return true;
}
