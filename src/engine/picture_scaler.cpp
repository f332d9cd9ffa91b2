/*
 * Puts a grabbed picture of 4 bytes per pixel into a canvas of 3, resizing it when the sizes
 * differ. Draw tries the cheapest way first: a plain row copy for equal sizes, then FArea if it
 * accepts the sizes, then libswscale. The first two ways write their rows through CopyRow, which
 * drops the fourth byte. Each failure is found before the canvas is touched, so after false the
 * caller still has its old contents. FContext and FScaled are kept between calls, so one scaler
 * must not draw on two threads at once.
 */
#include "engine/picture_scaler.h"

#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "engine/cpu_features.h"
#define MAROWEN_HAVE_SSSE3_ROW 1
#endif

namespace {
#ifdef MAROWEN_HAVE_SSSE3_ROW
// Sixteen pixels at a time: each 16-byte load drops its four unused bytes by a shuffle, and
// the four 12-byte results are packed into three 16-byte stores. Returns the pixels done.
__attribute__((target("ssse3"))) int CopyRowSsse3(const uint8_t* source, uint8_t* destination,
                                                  int pixels) {
    // An index of -1 gives a zero byte, so the top four bytes of each result are empty and the
    // shifted neighbour can be merged in with OR.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    // A round reads exactly 64 bytes and writes exactly 48, so nothing past the row is touched.
    for (; x + 16 <= pixels; x += 16, source += 64, destination += 48) {
        const __m128i a =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), pack);
        const __m128i b =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16)), pack);
        const __m128i c =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 32)), pack);
        const __m128i d =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 48)), pack);
        // The stores hold 12 bytes of a and 4 of b, then 8 of b and 8 of c, then 4 of c and 12 of
        // d.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination),
                         _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return x;
}

#endif
} // namespace

TPictureScaler::~TPictureScaler() {
    if (FContext) // a scaler that never drew needs no FFmpeg, which may not be loaded
        sws_freeContext(FContext);
}

void TPictureScaler::CopyRow(const uint8_t* source, uint8_t* destination, int pixels) {
    // x counts the pixels done across all the loops, each taking what the one before left. Of 23
    // pixels SSSE3 does 16, the word loop 4 and the last loop 3.
    int x = 0;
#ifdef MAROWEN_HAVE_SSSE3_ROW
    if (CpuHasSsse3) {
        x = CopyRowSsse3(source, destination, pixels);
        source += size_t(x) * 4;
        destination += size_t(x) * 3;
    }
#endif
    // Four pixels at a time: 16 bytes in, 12 bytes out as three words.
    for (; x + 4 <= pixels; x += 4, source += 16, destination += 12) {
        uint32_t p[4];
        std::memcpy(p, source, 16);
        // Relies on little-endian words: the first output word is pixel 0's blue, green and red
        // followed by pixel 1's blue, and so on.
        const uint32_t out[3] = {
            (p[0] & 0xffffffu) | (p[1] << 24),
            ((p[1] >> 8) & 0xffffu) | (p[2] << 16),
            ((p[2] >> 16) & 0xffu) | (p[3] << 8),
        };
        std::memcpy(destination, out, 12);
    }
    for (; x < pixels; ++x, source += 4, destination += 3) {
        destination[0] = source[0];
        destination[1] = source[1];
        destination[2] = source[2];
    }
}

bool TPictureScaler::Draw(const TGrabbedImage& image, const TCanvasView& canvas,
                          const TScreenRect& target) {
    if (!image.Data || image.Width <= 0 || image.Height <= 0 || target.Width <= 0 ||
        target.Height <= 0 || target.Left < 0 || target.Top < 0 ||
        int64_t(target.Left) + target.Width > canvas.Width ||
        int64_t(target.Top) + target.Height > canvas.Height)
        return false;

    if (image.Width == target.Width && image.Height == target.Height) {
        for (int y = 0; y < target.Height; ++y)
            CopyRow(image.Data + int64_t(y) * image.BytesPerLine,
                    canvas.Pixel(target.Left, target.Top + y), target.Width);
        return true;
    }

    if (FArea.Prepare(image.Width, image.Height, target.Width, target.Height)) {
        FArea.Scale(image.Data, image.BytesPerLine, [&](int y, const uint8_t* row) {
            CopyRow(row, canvas.Pixel(target.Left, target.Top + y), target.Width);
        });
        return true;
    }
    // Reuses the context while sizes and formats stay the same, otherwise frees it and makes
    // another. The result must replace FContext even when null, or the destructor would free the
    // old one again.
    FContext = sws_getCachedContext(
        FContext, image.Width, image.Height, AV_PIX_FMT_BGR0, target.Width, target.Height,
        AV_PIX_FMT_BGR24, SWS_AREA | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND,
        nullptr, nullptr, nullptr);
    if (!FContext)
        return false;
    // The scaler may write whole vector blocks past a row's end: give it a buffer of its own
    // with padded rows rather than the frame, whose border must stay black.
    const int scaledStride = (target.Width * 3 + 63) / 64 * 64 + 64;
    FScaled.resize(size_t(scaledStride) * target.Height + 128);
    // Moves the start up by 1 to 64 bytes to a multiple of 64; of the 128 spare bytes at least 64
    // remain at the end.
    uint8_t* scaled = FScaled.data() + (64 - reinterpret_cast<uintptr_t>(FScaled.data()) % 64);
    const uint8_t* sourcePlanes[4] = {image.Data, nullptr, nullptr, nullptr};
    const int sourceStrides[4] = {image.BytesPerLine, 0, 0, 0};
    uint8_t* destinationPlanes[4] = {scaled, nullptr, nullptr, nullptr};
    const int destinationStrides[4] = {scaledStride, 0, 0, 0};
    if (sws_scale(FContext, sourcePlanes, sourceStrides, 0, image.Height, destinationPlanes,
                  destinationStrides) != target.Height)
        return false;
    // Copies only the pixels of each row, leaving the padding and whatever was written there
    // behind.
    for (int y = 0; y < target.Height; ++y)
        std::memcpy(canvas.Pixel(target.Left, target.Top + y), scaled + size_t(y) * scaledStride,
                    size_t(target.Width) * 3);
    return true;
}
