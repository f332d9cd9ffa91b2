#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

// What the live-object registry holds for a pause flag; inputs that found it keep it alive,
// so a flag destroyed during a recording can never be read after its memory is gone.
struct TPauseFlagCell {
    std::atomic<int32_t> Value{0};
};

// The 32-bit pause flag that a sound capture input reads ("-pause_pointer ID"): while it is
// non-zero the input discards what it captures. The owner (the recording toolbar) writes it;
// the capture input reads it on its own thread. Every method may be called from any thread.
class TPauseFlag {
public:
    // Registers the flag (value 0) under a new id.
    TPauseFlag();
    // Later lookups of the id fail; inputs that hold the flag see its last value.
    ~TPauseFlag();
    TPauseFlag(const TPauseFlag&) = delete;
    TPauseFlag& operator=(const TPauseFlag&) = delete;

    int64_t Id() const { return FId; }
    // The id in decimal, for the option string.
    QString IdText() const;

    void Set(int32_t AValue) { FCell->Value.store(AValue); }
    int32_t Get() const { return FCell->Value.load(); }

private:
    std::shared_ptr<TPauseFlagCell> FCell;
    int64_t FId = 0;
};
