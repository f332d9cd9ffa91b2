#include "platform/wayland/picture_copy.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Screen-cast pictures into the grabber's blue, green, red, unused bytes: row strides wider
// than the picture, crop regions (clamped into the picture) and the four byte orders.

namespace {

// The colour of a source pixel, different for every position and channel.
struct TColour {
    uint8_t B, G, R, A;
};
TColour ColourAt(int x, int y) {
    return {uint8_t(10 * x + 1), uint8_t(20 * y + 2), uint8_t(x + 7 * y + 3), uint8_t(200 + x)};
}

constexpr uint8_t Padding = 0xAB;

// A picture in `format`, each row followed by padding up to `stride`.
std::vector<uint8_t> MakePicture(int width, int height, int stride, TStreamPixelFormat format) {
    // Room for whole rows also when the stride is too short (a picture that must be refused).
    std::vector<uint8_t> bytes(size_t(std::max(stride, width * 4)) * height, Padding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const TColour c = ColourAt(x, y);
            uint8_t* p = &bytes[size_t(y) * stride + size_t(x) * 4];
            const bool rgb =
                format == TStreamPixelFormat::RGBx || format == TStreamPixelFormat::RGBA;
            p[0] = rgb ? c.R : c.B;
            p[1] = c.G;
            p[2] = rgb ? c.B : c.R;
            p[3] = c.A;
        }
    return bytes;
}

struct TCopyCase {
    std::string Name;
    int Width, Height, Stride;
    TStreamPixelFormat Format;
    TScreenRect Crop;
    TScreenRect Copied; // empty: nothing copied
};

class PictureCopy : public ::testing::TestWithParam<TCopyCase> {};

} // namespace

TEST_P(PictureCopy, CopiesTheClampedCropAsBlueGreenRed) {
    const TCopyCase& c = GetParam();
    const std::vector<uint8_t> source = MakePicture(c.Width, c.Height, c.Stride, c.Format);
    const TStreamPicture picture{source.data(), c.Width, c.Height, c.Stride, c.Format};
    // A target row wider than the copy: the bytes beyond it must stay untouched.
    const int targetStride = c.Width * 4 + 8;
    std::vector<uint8_t> target(size_t(targetStride) * (c.Height + 1), 0x5C);

    const TScreenRect copied = CopyStreamPicture(picture, c.Crop, target.data(), targetStride);
    EXPECT_EQ(copied, c.Copied);
    for (int y = 0; y <= c.Height; ++y)
        for (int x = 0; x < targetStride / 4; ++x) {
            const uint8_t* p = &target[size_t(y) * targetStride + size_t(x) * 4];
            SCOPED_TRACE(testing::Message() << "target pixel " << x << "," << y);
            if (x >= c.Copied.Width || y >= c.Copied.Height) {
                EXPECT_EQ(p[0], 0x5C);
                EXPECT_EQ(p[3], 0x5C);
                continue;
            }
            const TColour want = ColourAt(c.Copied.Left + x, c.Copied.Top + y);
            EXPECT_EQ(p[0], want.B);
            EXPECT_EQ(p[1], want.G);
            EXPECT_EQ(p[2], want.R);
            EXPECT_EQ(p[3], want.A);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureCopy,
    ::testing::Values(
        TCopyCase{"BGRxWholeTight", 5, 3, 20, TStreamPixelFormat::BGRx, {0, 0, 5, 3}, {0, 0, 5, 3}},
        TCopyCase{"BGRxPaddedStrideInnerCrop",
                  5,
                  4,
                  32,
                  TStreamPixelFormat::BGRx,
                  {1, 1, 3, 2},
                  {1, 1, 3, 2}},
        TCopyCase{"BGRAWhole", 4, 2, 16, TStreamPixelFormat::BGRA, {0, 0, 4, 2}, {0, 0, 4, 2}},
        TCopyCase{
            "RGBxSwapsRedAndBlue", 4, 3, 16, TStreamPixelFormat::RGBx, {0, 0, 4, 3}, {0, 0, 4, 3}},
        TCopyCase{
            "RGBAPaddedStrideCrop", 6, 5, 40, TStreamPixelFormat::RGBA, {2, 1, 3, 3}, {2, 1, 3, 3}},
        TCopyCase{"CropPastRightAndBottomIsClamped",
                  5,
                  3,
                  24,
                  TStreamPixelFormat::BGRx,
                  {3, 2, 10, 10},
                  {3, 2, 2, 1}},
        TCopyCase{"CropBeforeTheOriginIsClamped",
                  5,
                  3,
                  20,
                  TStreamPixelFormat::RGBx,
                  {-2, -1, 4, 3},
                  {0, 0, 2, 2}},
        TCopyCase{"CropOutsideCopiesNothing", 5, 3, 20, TStreamPixelFormat::BGRx, {6, 0, 2, 2}, {}},
        TCopyCase{"StrideShorterThanARowIsRefused",
                  5,
                  3,
                  12,
                  TStreamPixelFormat::BGRx,
                  {0, 0, 5, 3},
                  {}}),
    [](const ::testing::TestParamInfo<TCopyCase>& info) { return info.param.Name; });

// What a recording's rectangle becomes when the stream changes size under it.
TEST(PictureMapping, FollowsTheStreamsSize) {
    struct TCase {
        TScreenRect Rect;
        QSize Monitor, Picture;
        TScreenRect Expected;
    };
    const TCase cases[] = {
        {{100, 100, 640, 480}, {1920, 1080}, {1920, 1080}, {100, 100, 640, 480}},
        {{100, 100, 640, 480}, {1920, 1080}, {1280, 720}, {67, 67, 427, 320}},
        {{0, 0, 1920, 1080}, {1920, 1080}, {1280, 720}, {0, 0, 1280, 720}},
        {{0, 0, 1280, 720}, {1280, 720}, {2560, 1440}, {0, 0, 2560, 1440}},
        {{-10, 5, 1, 1}, {1920, 1080}, {960, 540}, {-5, 3, 1, 1}}, // never empty
        {{10, 20, 30, 40}, {0, 0}, {640, 480}, {10, 20, 30, 40}},  // no monitor known
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Rect.Left << "," << c.Rect.Top << " " << c.Rect.Width << "x"
                     << c.Rect.Height << " to " << c.Picture.width() << "x" << c.Picture.height());
        EXPECT_EQ(MapIntoPicture(c.Rect, c.Monitor, c.Picture), c.Expected);
    }
}
