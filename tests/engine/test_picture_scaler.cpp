/*
 * Checks two ways of scaling 4-byte pixels by running them on pictures whose result is known in
 * advance. TPictureScaler draws into a canvas with a border of one known colour, so the tests see
 * the scaled colours and also whether a write went past the target. TAreaScaler hands out finished
 * rows through a callback, which are compared with a slow mean in double precision, and its weight
 * tables are checked on their own.
 */
#include "canvas_buffer.h"
#include "engine/area_scaler.h"
#include "engine/picture_scaler.h"

#include <gtest/gtest.h>

namespace {
// A 4-byte-per-pixel picture for the scaler.
struct TPicture {
    int Width, Height;
    std::vector<uint8_t> Bytes;
    TPicture(int width, int height)
        : Width(width), Height(height), Bytes(size_t(width) * height * 4) {}
    void Set(int x, int y, TBgr c) {
        // The size_t cast makes the offset arithmetic wide before it is multiplied. With Width
        // 400, pixel (3, 2) starts at (2 * 400 + 3) * 4 = 3212. The coordinates are not checked
        // here, so callers must stay inside the picture.
        uint8_t* p = &Bytes[(size_t(y) * Width + x) * 4];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 0x77; // the unused byte must not leak into the frame
    }
    // Passes a pointer into Bytes, with rows Width * 4 bytes apart and no padding between them.
    // The picture has to outlive each use of the image.
    TGrabbedImage Image() const { return {Bytes.data(), Width, Height, Width * 4}; }
};

TPicture Quadrants(int width, int height, const TBgr (&colours)[4]) {
    TPicture p(width, height);
    // The colour index is 2 for the lower half plus 1 for the right half: in a 400 by 300 picture,
    // (250, 100) gives 0 + 1, the top right colour. With an odd size the middle row or column
    // belongs to the lower or right half, because the division rounds down.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.Set(x, y, colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)]);
    return p;
}

const TBgr QuadrantColours[4] = {{40, 40, 200}, {40, 200, 40}, {200, 40, 40}, {60, 220, 220}};
} // namespace

TEST(PictureScaler, SameSizeIsAnExactCopyForEveryRowLength) {
    // Lengths around the 4- and 16-pixel blocks of the fast paths.
    for (int width : {1, 2, 3, 4, 5, 7, 11, 15, 16, 17, 31, 32, 33, 37, 64, 67}) {
        TPicture picture(width, 3);
        // The casts wrap at 256, so x = 13 in row 0 stores 260 - 256 = 4. Neighbouring pixels
        // therefore differ in each channel, and a copy shifted by one pixel or one row would show.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                picture.Set(x, y, {uint8_t(x * 20 + y), uint8_t(255 - x * 7), uint8_t(y * 50 + x)});
        // Leaves two columns free on the left, one on the right and one row above and below the
        // target at (2, 1).
        TCanvasBuffer frame(width + 3, 5, {9, 9, 9});
        TPictureScaler scaler;
        ASSERT_TRUE(scaler.Draw(picture.Image(), frame.Canvas(), {2, 1, width, 3}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(frame.At(x + 2, y + 1),
                          (TBgr{uint8_t(x * 20 + y), uint8_t(255 - x * 7), uint8_t(y * 50 + x)}))
                    << width << ": " << x << "," << y;
        EXPECT_EQ(frame.At(1, 1), (TBgr{9, 9, 9}));
        EXPECT_EQ(frame.At(2, 0), (TBgr{9, 9, 9}));
        EXPECT_EQ(frame.At(2, 4), (TBgr{9, 9, 9}));
        EXPECT_TRUE(frame.PaddingIntact());
    }
}

TEST(PictureScaler, ScalingKeepsColoursAndStaysInsideTheTarget) {
    // The first three cases shrink, the last one grows from 64 by 48 to 100 by 75.
    const struct {
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
    } cases[] = {
        {400, 300, 200, 150}, {1920, 1080, 640, 360}, {500, 300, 333, 200}, {64, 48, 100, 75}};
    for (const auto& c : cases) {
        const TPicture picture = Quadrants(c.sourceWidth, c.sourceHeight, QuadrantColours);
        TCanvasBuffer frame(c.targetWidth + 10, c.targetHeight + 6, {9, 9, 9});
        TPictureScaler scaler;
        ASSERT_TRUE(
            scaler.Draw(picture.Image(), frame.Canvas(), {5, 3, c.targetWidth, c.targetHeight}));
        // Sample points at one and three quarters of each axis are the quadrant centres, far from
        // the edges where scaling mixes two colours. A 200 by 150 target gives 50 and 37.
        const int qx = c.targetWidth / 4, qy = c.targetHeight / 4;
        const std::pair<int, int> centres[4] = {
            {qx, qy}, {3 * qx, qy}, {qx, 3 * qy}, {3 * qx, 3 * qy}};
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(
                Near(frame.At(5 + centres[q].first, 3 + centres[q].second), QuadrantColours[q], 3))
                << c.sourceWidth << "->" << c.targetWidth << " quadrant " << q;
        // Corners of the target are the quadrants' own colours; the frame around is untouched.
        EXPECT_TRUE(Near(frame.At(5, 3), QuadrantColours[0], 3));
        // The target starts at (5, 3), so its last pixel is 5 + width - 1 across and 3 + height -
        // 1 down.
        EXPECT_TRUE(Near(frame.At(4 + c.targetWidth, 2 + c.targetHeight), QuadrantColours[3], 3));
        // These two loops walk the lines of pixels that touch the target on all four sides, where
        // a write one pixel too far would land.
        for (int x = 0; x < frame.Width(); ++x) {
            EXPECT_EQ(frame.At(x, 2), (TBgr{9, 9, 9}));
            EXPECT_EQ(frame.At(x, 3 + c.targetHeight), (TBgr{9, 9, 9}));
        }
        for (int y = 0; y < frame.Height(); ++y) {
            EXPECT_EQ(frame.At(4, y), (TBgr{9, 9, 9}));
            EXPECT_EQ(frame.At(5 + c.targetWidth, y), (TBgr{9, 9, 9}));
        }
        EXPECT_TRUE(frame.PaddingIntact());
    }
}

TEST(PictureScaler, RefusesTargetsOutsideTheCanvas) {
    const TPicture picture = Quadrants(8, 8, QuadrantColours);
    // The first two start before the canvas, the next two end at 11 on a canvas of 10, and the
    // last has no width.
    const TScreenRect targets[] = {
        {-1, 0, 8, 8}, {0, -1, 8, 8}, {3, 0, 8, 8}, {0, 3, 8, 8}, {0, 0, 0, 8}};
    for (const TScreenRect& t : targets) {
        TCanvasBuffer frame(10, 10, {9, 9, 9});
        TPictureScaler scaler;
        EXPECT_FALSE(scaler.Draw(picture.Image(), frame.Canvas(), t));
        // Pixel (5, 5) lies inside each of the first four targets, so a partial draw before the
        // refusal would very likely show here.
        EXPECT_EQ(frame.At(5, 5), (TBgr{9, 9, 9}));
    }
}

// Area averaging against a plain double-precision reference: every target pixel is the mean of
// the source area it covers. Sizes around the vector loops' pairs and blocks, odd ratios, one
// axis unscaled, and the picture's last pixels.
TEST(AreaScaler, MatchesTheExactAreaMeanWithinOneLevel) {
    const struct {
        int sourceWidth, sourceHeight, targetWidth, targetHeight;
    } cases[] = {
        {1920, 1080, 1280, 720}, {500, 300, 333, 200}, {97, 61, 31, 17}, {64, 48, 64, 24},
        {64, 48, 21, 48},        {7, 5, 3, 2},         {9, 9, 4, 4},     {1366, 768, 1280, 720}};
    // The fixed seed gives the same pictures on each run. The unsigned arithmetic may wrap, and
    // bits 16 to 23 become the byte.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + "->" +
                     std::to_string(c.targetWidth) + "x" + std::to_string(c.targetHeight));
        TPicture picture(c.sourceWidth, c.sourceHeight);
        for (int y = 0; y < c.sourceHeight; ++y)
            for (int x = 0; x < c.sourceWidth; ++x)
                picture.Set(x, y, {next(), next(), next()});
        TAreaScaler scaler;
        ASSERT_TRUE(scaler.Prepare(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight));
        // Source pixels per target pixel on each axis, for example 500 / 333, about 1.5.
        const double sx = double(c.sourceWidth) / c.targetWidth;
        const double sy = double(c.sourceHeight) / c.targetHeight;
        int worst = 0, rows = 0;
        scaler.Scale(picture.Bytes.data(), c.sourceWidth * 4, [&](int ty, const uint8_t* row) {
            ++rows;
            for (int tx = 0; tx < c.targetWidth; ++tx)
                for (int ch = 0; ch < 3; ++ch) {
                    // Adds up the source pixels weighted by how much of each the target pixel
                    // covers. From 7 to 3 pixels, target 1 spans 2.33 to 4.67: two thirds of pixel
                    // 2, all of pixel 3 and two thirds of pixel 4.
                    double sum = 0;
                    for (int y = int(ty * sy); y < c.sourceHeight && y < (ty + 1) * sy; ++y)
                        for (int x = int(tx * sx); x < c.sourceWidth && x < (tx + 1) * sx; ++x) {
                            const double cover = (std::min<double>(x + 1, (tx + 1) * sx) -
                                                  std::max<double>(x, tx * sx)) *
                                                 (std::min<double>(y + 1, (ty + 1) * sy) -
                                                  std::max<double>(y, ty * sy));
                            sum += cover * picture.Bytes[(size_t(y) * c.sourceWidth + x) * 4 + ch];
                        }
                    // Dividing by the covered area gives the mean, and adding 0.5 before the cast
                    // rounds it to the nearest level.
                    const int expected = int(sum / (sx * sy) + 0.5);
                    worst = std::max(worst, std::abs(expected - int(row[tx * 4 + ch])));
                }
        });
        EXPECT_EQ(rows, c.targetHeight);
        EXPECT_LE(worst, 1);
    }
}

TEST(AreaScaler, WeightsAddUpAndStayInsideTheSource) {
    for (const auto& [source, target] :
         {std::pair{1920, 1280}, {1080, 720}, {7, 3}, {5, 5}, {300, 7}, {1366, 1280}}) {
        // Weights holds one run of Taps values for each target pixel, and First holds the source
        // position where that run begins.
        const TAreaScaler::TAxis axis = TAreaScaler::AxisWeights(source, target);
        ASSERT_EQ(axis.Taps % 2, 0);
        for (int t = 0; t < target; ++t) {
            int sum = 0;
            for (int k = 0; k < axis.Taps; ++k)
                sum += axis.Weights[size_t(t) * axis.Taps + k];
            // The sum must be exact: a run that adds up to more or less than WeightOne would
            // brighten or darken even a plain area.
            EXPECT_EQ(sum, TAreaScaler::WeightOne) << source << "->" << target << " at " << t;
            EXPECT_GE(axis.First[size_t(t)], 0);
            // The whole run of taps has to fit in the source, also at the last target pixel, or
            // the scaler would read past the row's end.
            EXPECT_LE(axis.First[size_t(t)] + axis.Taps, source);
        }
    }
    // Growing, empty and too narrow for a pair of taps: left to the general scaler.
    EXPECT_FALSE(TAreaScaler::Handles(100, 100, 101, 50));
    EXPECT_FALSE(TAreaScaler::Handles(100, 100, 0, 50));
    EXPECT_FALSE(TAreaScaler::Handles(3, 100, 1, 50));
    EXPECT_TRUE(TAreaScaler::Handles(1920, 1080, 1280, 720));
}
