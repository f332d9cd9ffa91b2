/*
 * Shrinks a picture in two passes, across and then down, in integer arithmetic. Prepare must
 * succeed first: it turns the sizes into weights through AxisWeights and allocates the buffers.
 * ScaleRow then builds one target row from several source rows, which AcrossRow shrinks across or
 * finds already shrunk in a ring. Both passes have a plain loop, and on x86 an SSSE3 loop chosen
 * at run time. The ring and the output row are shared between calls, so target rows are asked for
 * in ascending order from 0.
 */
#include "engine/area_scaler.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "engine/cpu_features.h"
#define MAROWEN_HAVE_SSSE3_SCALER 1
#endif

namespace {

// Rows shrunk across keep 7 fraction bits: 255 << 7 still fits a signed 16-bit lane.
constexpr int AcrossShift = TAreaScaler::WeightBits - 7;
// Takes away the 14 weight bits and the 7 fraction bits together. A white channel sums to 32640 *
// 16384 = 534773760, which fits 32 bits, and shifted by 21 gives 255 again.
constexpr int DownShift = TAreaScaler::WeightBits + 7;

#ifdef MAROWEN_HAVE_SSSE3_SCALER

// One target pixel: per tap pair, the two source pixels' channels are interleaved into 16-bit
// lanes and multiplied with the pair's weights in one step.
__attribute__((target("ssse3"))) inline __m128i AcrossPixelSsse3(const uint8_t* p, const int16_t* w,
                                                                 int pairs) {
    // A -1 index yields a zero byte, so each channel widens to 16 bits beside the same channel of
    // the next pixel. The multiply-add then gives one 32-bit sum per channel.
    const __m128i spread = _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    // Half of the divisor, so that the final shift rounds to nearest instead of down.
    __m128i sum = _mm_set1_epi32(1 << (AcrossShift - 1));
    for (int j = 0; j < pairs; ++j, p += 8, w += 8) {
        // Reads 8 bytes, exactly two pixels. Taps are even and the tap window lies inside the row,
        // so the last pair does not read past its end.
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        sum = _mm_add_epi32(sum,
                            _mm_madd_epi16(_mm_shuffle_epi8(two, spread),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(w))));
    }
    return _mm_srai_epi32(sum, AcrossShift);
}

// Target pixels [from, to) of one row.
__attribute__((target("ssse3"))) void AcrossSsse3(const uint8_t* row, const int* first,
                                                  const int16_t* pairs, int taps, int16_t* out,
                                                  int from, int to) {
    const int pairCount = taps / 2;
    const size_t pixelWeights = size_t(pairCount) * 8;
    int x = from;
    for (; x + 2 <= to; x += 2) {
        const __m128i a = AcrossPixelSsse3(row + size_t(first[x]) * 4,
                                           pairs + size_t(x) * pixelWeights, pairCount);
        const __m128i b = AcrossPixelSsse3(row + size_t(first[x + 1]) * 4,
                                           pairs + size_t(x + 1) * pixelWeights, pairCount);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), _mm_packs_epi32(a, b));
    }
    // An odd last pixel stores only its own 8 bytes; a full 16-byte store would run into the next
    // ring slot or past the buffer.
    if (x < to) {
        const __m128i a = AcrossPixelSsse3(row + size_t(first[x]) * 4,
                                           pairs + size_t(x) * pixelWeights, pairCount);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(x) * 4),
                         _mm_packs_epi32(a, _mm_setzero_si128()));
    }
}

// Four target pixels (16 lanes) at a time; returns how many lanes were done.
__attribute__((target("ssse3"))) int DownSsse3(const int16_t* const* rows, const int16_t* weights,
                                               int taps, uint8_t* out, int lanes) {
    const __m128i half = _mm_set1_epi32(1 << (DownShift - 1));
    int i = 0;
    for (; i + 16 <= lanes; i += 16) {
        __m128i sum[4] = {half, half, half, half};
        for (int k = 0; k < taps; k += 2) {
            // The weight for row k sits in the low half and the one for row k + 1 in the high
            // half, matching the interleaved lanes below. The cast to uint16_t keeps a sign from
            // spreading into the other half.
            const __m128i pair = _mm_set1_epi32(int32_t(uint16_t(weights[k])) |
                                                (int32_t(uint16_t(weights[k + 1])) << 16));
            for (int part = 0; part < 2; ++part) {
                const __m128i a =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i + part * 8));
                const __m128i b =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i + part * 8));
                // Interleaving the two rows puts lanes 0 to 3 of this part into one sum and lanes
                // 4 to 7 into the next, so the four sums stay in lane order for the packing.
                sum[part * 2] =
                    _mm_add_epi32(sum[part * 2], _mm_madd_epi16(_mm_unpacklo_epi16(a, b), pair));
                sum[part * 2 + 1] = _mm_add_epi32(sum[part * 2 + 1],
                                                  _mm_madd_epi16(_mm_unpackhi_epi16(a, b), pair));
            }
        }
        const __m128i lo =
            _mm_packs_epi32(_mm_srai_epi32(sum[0], DownShift), _mm_srai_epi32(sum[1], DownShift));
        const __m128i hi =
            _mm_packs_epi32(_mm_srai_epi32(sum[2], DownShift), _mm_srai_epi32(sum[3], DownShift));
        // The unsigned pack saturates to 0..255, as the clamp in DownScalar does.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}
#endif

// Same sums as the vector loop, but read from the plain weights, one per tap, not from the
// repeated pairs.
void AcrossScalar(const uint8_t* row, const int* first, const int16_t* weights, int taps,
                  int16_t* out, int from, int to) {
    for (int x = from; x < to; ++x) {
        const uint8_t* p = row + size_t(first[x]) * 4;
        const int16_t* w = weights + size_t(x) * taps;
        for (int c = 0; c < 4; ++c) {
            int32_t sum = 1 << (AcrossShift - 1);
            for (int k = 0; k < taps; ++k)
                sum += int32_t(w[k]) * p[k * 4 + c];
            out[size_t(x) * 4 + c] = int16_t(sum >> AcrossShift);
        }
    }
}

// Starts at lane `from`, so it can finish a row whose first lanes the vector loop has done, or do
// a whole row from 0.
void DownScalar(const int16_t* const* rows, const int16_t* weights, int taps, uint8_t* out,
                int from, int lanes) {
    for (int i = from; i < lanes; ++i) {
        int32_t sum = 1 << (DownShift - 1);
        for (int k = 0; k < taps; ++k)
            sum += int32_t(weights[k]) * rows[k][i];
        out[i] = uint8_t(std::clamp(sum >> DownShift, 0, 255));
    }
}

} // namespace

bool TAreaScaler::Handles(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > sourceWidth ||
        targetHeight > sourceHeight)
        return false;
    // Rounding taps up to an even number can exceed the source: 3 pixels to 1 needs 3 taps,
    // rounded to 4. Such sizes are refused, since the tap window would not fit inside the picture.
    return AxisWeights(sourceWidth, targetWidth).Taps <= sourceWidth &&
           AxisWeights(sourceHeight, targetHeight).Taps <= sourceHeight;
}

TAreaScaler::TAxis TAreaScaler::AxisWeights(int sourceSize, int targetSize) {
    TAxis axis;
    if (sourceSize <= 0 || targetSize <= 0)
        return axis;
    // In units of 1 / targetSize of a source pixel: target pixel t covers
    // [t * sourceSize, (t + 1) * sourceSize), source pixel i covers [i * targetSize, ...).
    const int64_t src = sourceSize, dst = targetSize;
    std::vector<int> firsts(static_cast<size_t>(targetSize));
    std::vector<int> counts(static_cast<size_t>(targetSize));
    for (int64_t t = 0; t < dst; ++t) {
        const int64_t left = t * src, right = (t + 1) * src;
        // The right edge is exclusive, hence the - 1. For 5 pixels to 2, target 0 covers [0, 5) in
        // units of half a pixel, so it reads source pixels 0 to 2.
        const int64_t first = left / dst, last = (right - 1) / dst;
        firsts[size_t(t)] = int(first);
        counts[size_t(t)] = int(last - first + 1);
        axis.Taps = std::max(axis.Taps, int(last - first + 1));
    }
    axis.Taps += axis.Taps % 2; // the vector loops take taps in pairs
    axis.First.resize(size_t(targetSize));
    axis.Weights.assign(size_t(targetSize) * axis.Taps, 0);
    for (int64_t t = 0; t < dst; ++t) {
        const int64_t left = t * src, right = (t + 1) * src;
        // A window that would reach past the edge starts earlier, with zero weights in front.
        const int first = firsts[size_t(t)];
        // For 5 to 2 with 4 taps, target 1 first needs pixel 2, but a window from there would end
        // at pixel 5. It starts at 1 instead, and slot 0 keeps weight zero.
        const int start = std::max(0, std::min(first, sourceSize - axis.Taps));
        int16_t* w = axis.Weights.data() + size_t(t) * axis.Taps;
        int sum = 0, largest = 0;
        for (int k = 0; k < counts[size_t(t)]; ++k) {
            const int64_t i = first + k;
            // The overlap of target and source pixel. For 5 to 2, target 0 gets 2, 2 and 1 of its
            // 5 units, which round to 6554, 6554 and 3277.
            const int64_t covered = std::min(right, (i + 1) * dst) - std::max(left, i * dst);
            const int slot = first - start + k;
            w[slot] = int16_t((covered * WeightOne + src / 2) / src);
            sum += w[slot];
            if (w[slot] > w[largest])
                largest = slot;
        }
        // Those three add up to 16385, so the largest drops to 6553. Without this, rounding would
        // slightly change the brightness of an even area.
        w[largest] = int16_t(w[largest] + WeightOne - sum); // exactly one in all
        axis.First[size_t(t)] = start;
    }
    return axis;
}

bool TAreaScaler::Prepare(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
    if (sourceWidth == FSourceWidth && sourceHeight == FSourceHeight &&
        targetWidth == FTargetWidth && targetHeight == FTargetHeight && FAcross.Taps > 0)
        return true;
    // Cleared before the check, so that after a refusal Scale delivers no rows and the next call
    // does not mistake old weights for matching ones.
    FSourceWidth = FSourceHeight = FTargetWidth = FTargetHeight = 0;
    FAcross = TAxis();
    if (!Handles(sourceWidth, sourceHeight, targetWidth, targetHeight))
        return false;
    FAcross = AxisWeights(sourceWidth, targetWidth);
    FDown = AxisWeights(sourceHeight, targetHeight);
    const int pairCount = FAcross.Taps / 2;
    FAcrossPairs.assign(size_t(targetWidth) * pairCount * 8, 0);
    for (int x = 0; x < targetWidth; ++x)
        for (int j = 0; j < pairCount; ++j)
            for (int c = 0; c < 4; ++c) {
                // Eight weights per tap pair: the pair's two, four times over, in the order the
                // multiply-add expects.
                int16_t* pair = FAcrossPairs.data() + (size_t(x) * pairCount + j) * 8 + c * 2;
                pair[0] = FAcross.Weights[size_t(x) * FAcross.Taps + 2 * j];
                pair[1] = FAcross.Weights[size_t(x) * FAcross.Taps + 2 * j + 1];
            }
    FRing.assign(size_t(FDown.Taps) * targetWidth * 4, 0);
    FRingRow.assign(size_t(FDown.Taps), -1);
    FRowPointers.assign(size_t(FDown.Taps), nullptr);
    FOut.assign(size_t(targetWidth) * 4, 0);
    // Stored last, once weights and buffers match them.
    FSourceWidth = sourceWidth;
    FSourceHeight = sourceHeight;
    FTargetWidth = targetWidth;
    FTargetHeight = targetHeight;
    return true;
}

const int16_t* TAreaScaler::AcrossRow(const uint8_t* source, int sourceStride, int sourceRow) {
    // Consecutive rows, as many as there are taps, fall into different slots, so the rows of one
    // target row never displace each other. With 4 taps, target 0 of 5 to 2 reads rows 0 to 3 and
    // target 1 reads 1 to 4: row 4 replaces row 0, and the other three are reused.
    const size_t slot = size_t(sourceRow % FDown.Taps);
    int16_t* out = FRing.data() + slot * FTargetWidth * 4;
    if (FRingRow[slot] == sourceRow)
        return out;
    FRingRow[slot] = sourceRow;
    const uint8_t* row = source + int64_t(sourceRow) * sourceStride;
#ifdef MAROWEN_HAVE_SSSE3_SCALER
    if (CpuHasSsse3) {
        AcrossSsse3(row, FAcross.First.data(), FAcrossPairs.data(), FAcross.Taps, out, 0,
                    FTargetWidth);
        return out;
    }
#endif
    AcrossScalar(row, FAcross.First.data(), FAcross.Weights.data(), FAcross.Taps, out, 0,
                 FTargetWidth);
    return out;
}

// The returned row is valid until the next call, which overwrites it.
const uint8_t* TAreaScaler::ScaleRow(const uint8_t* source, int sourceStride, int y) {
    if (y == 0) // a new picture: nothing in the ring belongs to it
        std::fill(FRingRow.begin(), FRingRow.end(), -1);
    const int taps = FDown.Taps;
    const int first = FDown.First[size_t(y)];
    const int16_t* weights = FDown.Weights.data() + size_t(y) * taps;
    for (int k = 0; k < taps; ++k)
        FRowPointers[size_t(k)] = AcrossRow(source, sourceStride, first + k);
    const int16_t* const* rowList = FRowPointers.data();
    const int lanes = FTargetWidth * 4;
    int done = 0;
#ifdef MAROWEN_HAVE_SSSE3_SCALER
    if (CpuHasSsse3)
        done = DownSsse3(rowList, weights, taps, FOut.data(), lanes);
#endif
    // Takes the lanes left over. A target 6 pixels wide has 24 lanes: 16 go through the vector
    // loop and 8 through here; without SSSE3 `done` is 0 and all pass here.
    DownScalar(rowList, weights, taps, FOut.data(), done, lanes);
    return FOut.data();
}
