#pragma once

#include <atomic>
#include <cstdint>

// What the live-object registry holds for a pause flag (TPauseFlag); inputs that found it
// keep it alive, so a flag destroyed during a recording is never read after its memory is
// gone. Read and written as one whole 32-bit value from any thread.
struct TPauseFlagCell {
    std::atomic<int32_t> Value{0};
};
