#pragma once

#include <cstdint>

// A native window id (an X window id on X11); NoWindow names none.
using TWindowHandle = int64_t;
inline constexpr TWindowHandle NoWindow = -1;

// A rectangle in screen pixels.
struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};
