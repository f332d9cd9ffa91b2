#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>

// Objects that an option string names by a decimal id (the frame input adapter, a pause
// flag). The id is looked up here, with its type checked, so a wrong or stale number is an
// error and never a pointer cast. Ids count up from 1 and are never handed out twice.
// Every method may be called from any thread.
class TLiveObjectRegistry {
public:
    static TLiveObjectRegistry& Instance();

    template <class T> int64_t Register(std::shared_ptr<T> AObject) {
        return RegisterAny(std::static_pointer_cast<void>(std::move(AObject)), typeid(T));
    }
    // Later lookups of the id fail; holders of a found object keep it alive.
    void Unregister(int64_t AId);
    // Null when the id is unknown, unregistered or names an object of another type.
    template <class T> std::shared_ptr<T> Find(int64_t AId) const {
        return std::static_pointer_cast<T>(FindAny(AId, typeid(T)));
    }

    // The decimal text of a positive id ("42"); false for anything else ("0x2a", "-1", "").
    static bool ParseId(std::string_view AText, int64_t& AId);
    static QString IdText(int64_t AId) { return QString::number(AId); }

private:
    struct TEntry {
        std::shared_ptr<void> Object;
        std::type_index Type;
    };
    int64_t RegisterAny(std::shared_ptr<void> AObject, std::type_index AType);
    std::shared_ptr<void> FindAny(int64_t AId, std::type_index AType) const;

    mutable std::mutex FMutex;
    std::unordered_map<int64_t, TEntry> FObjects;
    int64_t FNextId = 1;
};
