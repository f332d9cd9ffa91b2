#pragma once

#include <cstdint>
#include <vector>

// Shrinks 32-bit blue-green-red-x pictures by area averaging: every target pixel is the mean
// of the source area it covers, weighted by how much of each source pixel lies inside it.
// Separable, in fixed point, with the weights worked out once per pair of sizes; rows are
// shrunk across as they are first needed, and only the few that a target row reads are kept.
// One thread at a time.
class TAreaScaler {
public:
    // Whether a picture of the source size can be shrunk to the target size (neither side
    // grows, none is empty).
    static bool Handles(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // Prepares for the sizes (nothing when they are the ones of the last call). False when
    // they are not handled.
    bool Prepare(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

    // After Prepare: scales the source (4 bytes a pixel) and hands every target row, as 4 bytes
    // a pixel (the fourth byte undefined), to `row`.
    template <class TRowSink> void Scale(const uint8_t* source, int sourceStride, TRowSink&& row) {
        for (int y = 0; y < FTargetHeight; ++y)
            row(y, ScaleRow(source, sourceStride, y));
    }

    // Which weights the scaler uses: taps per target pixel (even), first source pixel and one
    // weight per tap, out of WeightOne. Exposed for tests.
    struct TAxis {
        int Taps = 0;
        std::vector<int> First;
        std::vector<int16_t> Weights; // Taps per target pixel
    };
    static constexpr int WeightBits = 14;
    static constexpr int WeightOne = 1 << WeightBits;
    static TAxis AxisWeights(int sourceSize, int targetSize);

private:
    const uint8_t* ScaleRow(const uint8_t* source, int sourceStride, int y);
    const int16_t* AcrossRow(const uint8_t* source, int sourceStride, int sourceRow);

    int FSourceWidth = 0;
    int FSourceHeight = 0;
    int FTargetWidth = 0;
    int FTargetHeight = 0;
    TAxis FAcross;
    TAxis FDown;
    // Across weights laid out for the vector loop: per target pixel and tap pair, the pair
    // repeated for the four channels.
    std::vector<int16_t> FAcrossPairs;
    // Rows shrunk across (4 channels of 16 bits, 7 fraction bits), a ring of FDown.Taps rows.
    std::vector<int16_t> FRing;
    std::vector<int> FRingRow;                // source row held by each ring slot, -1: none
    std::vector<const int16_t*> FRowPointers; // the rows one target row reads
    std::vector<uint8_t> FOut;                // one target row, 4 bytes a pixel
};
