#pragma once

#include <cstdint>

// What a recording records. The values are those of the options' RecordMode.
enum class TRecordMode : int32_t {
    Area = 0,
    Window = 1,
    FullScreen = 2,
    Camera = 3,
};

// The mode a stored RecordMode value names. Any thread.
constexpr TRecordMode RecordModeOf(int32_t value) {
    return static_cast<TRecordMode>(value);
}

// Area, window and full screen: frames grabbed from the screen. Any thread.
constexpr bool IsScreenMode(TRecordMode mode) {
    return mode != TRecordMode::Camera;
}
