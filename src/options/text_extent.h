#pragma once

#include <atomic>

// Cached pixel size of the text watermark; -1 = not measured yet. The UI thread resets it
// before a recording or preview, the drawing thread fills it once; any thread may call every
// method.
class TTextExtent {
public:
    TTextExtent() = default;
    TTextExtent(const TTextExtent& other) { *this = other; }
    TTextExtent& operator=(const TTextExtent& other) {
        Width = other.Width.load();
        Height = other.Height.load();
        return *this;
    }
    void Reset() {
        Width = -1;
        Height = -1;
    }

    std::atomic<int> Width{-1};
    std::atomic<int> Height{-1};
};
