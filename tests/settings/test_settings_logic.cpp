/*
 * Checks the logic behind the video settings dialog without opening a window: mapping list rows to
 * options and back, deciding whether values differ from the defaults, sizing the dialog, preparing
 * the picture and font dialogs, and drawing the watermark preview. Each test builds plain value
 * structs, passes them to free functions and compares the results. The preview tests write
 * pictures to a temporary folder and judge the drawn image by its pixels, using the small helpers
 * in the anonymous namespace. Qt needs a QGuiApplication to exist before fonts are measured or
 * drawn, so those tests depend on one.
 */
#include "options/font_text.h"
#include "settings/dialog_height_rule.h"
#include "settings/font_choice.h"
#include "settings/picture_dialog_start.h"
#include "settings/video_settings_values.h"
#include "settings/watermark_preview_picture.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The background the preview is expected to have. Test pictures and text must avoid this exact
// colour, because NonNavyBox treats it as empty.
const QColor kNavy(0, 0, 128);

// Builds a record whose height and size agree at 96 dots per inch. The height is stored negative,
// in pixels, and the size in points: 16 pixels give Height -16 and Size 12. The division drops
// fractions, so 30 pixels give 22 points.
TFontRecord TestFont(int pixels, uint32_t color = 0x00FFFFFF) {
    TFontRecord f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.Height = -pixels;
    f.Size = pixels * 72 / 96;
    f.Color = color;
    return f;
}

// The bounding box of the pixels that are not navy.
QRect NonNavyBox(const QImage& picture) {
    // The limits start inverted so that the first differing pixel sets all four. If right is still
    // -1 after the scan, no pixel differed and a null rectangle is returned.
    int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != kNavy) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // Both corners are inclusive, so pixels 0 to 639 give a width of 640.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A bitmap whose column x has red x % 256, green x / 256 and blue 200, so that every column
// can be told apart.
QImage ColumnBitmap(int width, int height) {
    // Blue is 200 everywhere, never navy's 128, so no column can be mistaken for background.
    // Column 300 becomes red 44, green 1, which tells it apart from column 44 with green 0.
    QImage bitmap(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            bitmap.setPixelColor(x, y, QColor(x % 256, x / 256, 200));
    return bitmap;
}

// Must use the same formula as ColumnBitmap, since the preview tests use it to work out which
// source column ended up at a given x.
QColor ColumnColour(int x) {
    return QColor(x % 256, x / 256, 200);
}

} // namespace

TEST(VideoSettingsValues, LoadedFromTheOptions) {
    TOptions o;
    o.VideoType = QStringLiteral("MOV");
    o.VideoRate = 3;
    o.VideoSize = QStringLiteral("1280*720 (720P)");
    o.WMark_ImageHorAlign = 2;
    o.WMark_TextVerAlign = 5;
    TVideoSettingsValues v = VideoSettingsFromOptions(o);
    EXPECT_EQ(v.FileFormatRow, 2);
    // The rows hold the rates themselves, beginning with 3, so the row number is not the rate:
    // rate 3 is row 0 and rate 25 is row 22.
    EXPECT_EQ(v.VideoRateRow, 0);
    EXPECT_EQ(VideoRateRows().value(v.VideoRateRow), "3");
    EXPECT_EQ(v.VideoSizeRow, 4);
    EXPECT_EQ(v.Image.HorAlign, 2);
    EXPECT_EQ(v.Text.VerAlign, 5); // kept: its list shows no selection

    o.VideoRate = 25;
    o.VideoType = QStringLiteral("mp4"); // not a row: row 0
    // A size that is not in the list falls back to row 0, which is written back as "Auto" in the
    // writing test below.
    o.VideoSize = QStringLiteral("800*600");
    v = VideoSettingsFromOptions(o);
    EXPECT_EQ(VideoRateRows().value(v.VideoRateRow), "25");
    EXPECT_EQ(v.FileFormatRow, 0);
    EXPECT_EQ(v.VideoSizeRow, 0);
}

TEST(VideoSettingsValues, TheCodecRowIsH264OnlyForFormatsThatTakeIt) {
    const struct {
        int formatRow; // WMV, MP4, MOV, FLV
        int codecRow;
        // The text expected in the options. For WMV with codec row 1 it is "Classic", so the
        // stored codec depends on the format as well as on the chosen row.
        const char* stored;
    } cases[] = {{1, 1, "H264"}, {3, 1, "H264"}, {2, 0, "Classic"}, {0, 1, "Classic"}};
    for (const auto& c : cases) {
        TVideoSettingsValues v;
        v.FileFormatRow = c.formatRow;
        v.VideoCodecRow = c.codecRow;
        TOptions o;
        VideoSettingsToOptions(v, o);
        EXPECT_EQ(o.VideoCodec, c.stored) << c.formatRow << " " << c.codecRow;
        // Reads the stored text back: "H264" must give row 1 and "Classic" row 0. The WMV case
        // therefore does not return to the row it started with.
        EXPECT_EQ(VideoSettingsFromOptions(o).VideoCodecRow, QString(c.stored) == "H264");
    }
    TOptions o;
    // An unknown codec name loads as row 0, like the unknown format and size above.
    o.VideoCodec = QStringLiteral("x265");
    EXPECT_EQ(VideoSettingsFromOptions(o).VideoCodecRow, 0);
}

TEST(VideoSettingsValues, WrittenToTheOptions) {
    TVideoSettingsValues v;
    v.FileFormatRow = 3;
    v.VideoRateRow = 22;
    v.VideoSizeRow = 0;
    v.LimitSize = 700;
    // Larger than 65535, so a 16-bit step anywhere on the way to the options would change the
    // value. The image margin of 70000 below serves the same purpose.
    v.LimitTime = 70000;
    v.StoreDir = QStringLiteral("/videos");
    // The order is horizontal alignment, vertical alignment, horizontal margin, vertical margin.
    // The alignment -1 stands for a list without a selection and must be written unchanged.
    v.Image = {-1, 2, 70000, 3};
    // The blanks at both ends must survive, so the file name may not be trimmed on the way to the
    // options.
    v.ImageFileName = QStringLiteral("  typed as is ");
    v.Text = {1, 1, 4, 5};
    v.TextStr = QStringLiteral("& text");
    v.TextFont = TestFont(30, 0x00123456);
    TOptions o;
    VideoSettingsToOptions(v, o);
    EXPECT_EQ(o.VideoType, "FLV");
    EXPECT_EQ(o.VideoRate, 25);
    EXPECT_EQ(o.VideoSize, "Auto");
    EXPECT_EQ(o.LimitVideoSize, 700);
    EXPECT_EQ(o.LimitVideoTime, 70000);
    EXPECT_EQ(o.StoreDir, "/videos");
    EXPECT_EQ(o.WMark_ImageHorAlign, -1);
    EXPECT_EQ(o.WMark_ImageVerAlign, 2);
    EXPECT_EQ(o.WMark_ImageHorAlignMargin, 70000);
    EXPECT_EQ(o.WMark_ImageVerAlignMargin, 3);
    EXPECT_EQ(o.WMark_ImageFileName, "  typed as is ");
    EXPECT_EQ(o.WMark_TextHorAlign, 1);
    EXPECT_EQ(o.WMark_TextVerAlignMargin, 5);
    EXPECT_EQ(o.WMark_TextStr, "& text");
    EXPECT_EQ(o.WMark_TextFontInfo, FontToText(v.TextFont));

    // Writes a second time into the same options, so the earlier "Auto" has to be replaced.
    v.VideoSizeRow = 2;
    VideoSettingsToOptions(v, o);
    EXPECT_EQ(o.VideoSize, "640*480 (VGA)");
}

TEST(VideoSettingsValues, GeneralDefaultRule) {
    const TVideoSettingsValues defaults;
    EXPECT_FALSE(GeneralDiffersFromDefault(defaults));
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each gets
        // the values to change as its argument.
        void (*change)(TVideoSettingsValues&);
        bool differs;
    } cases[] = {
        {"format", [](TVideoSettingsValues& v) { v.FileFormatRow = 1; }, true},
        {"rate", [](TVideoSettingsValues& v) { v.VideoRateRow = 11; }, true},
        {"size", [](TVideoSettingsValues& v) { v.VideoSizeRow = 2; }, true},
        {"size limit", [](TVideoSettingsValues& v) { v.LimitSize = 1; }, true},
        {"time limit", [](TVideoSettingsValues& v) { v.LimitTime = 1; }, true},
        {"store folder", [](TVideoSettingsValues& v) { v.StoreDir = "/elsewhere"; }, false},
        {"watermark", [](TVideoSettingsValues& v) { v.TextStr = "x"; }, false},
    };
    for (const auto& c : cases) {
        // Starts from fresh values for each case, so exactly one field differs from the defaults
        // and the result can be blamed on it.
        TVideoSettingsValues v;
        c.change(v);
        EXPECT_EQ(GeneralDiffersFromDefault(v), c.differs) << c.name;
    }
}

TEST(VideoSettingsValues, WatermarkDefaultRule) {
    // The default font is not a constant but the dialog's own font, which the rule takes as a
    // second argument. The default values must be given that font first, or the font itself could
    // count as a difference.
    const TFontRecord dialogFont = TestFont(12, TFontRecord::clWindowText);
    TVideoSettingsValues defaults;
    defaults.TextFont = dialogFont;
    EXPECT_FALSE(WaterMarkDiffersFromDefault(defaults, dialogFont));
    const struct {
        const char* name;
        void (*change)(TVideoSettingsValues&);
        bool differs;
    } cases[] = {
        {"image horizontal", [](TVideoSettingsValues& v) { v.Image.HorAlign = 1; }, true},
        {"image vertical", [](TVideoSettingsValues& v) { v.Image.VerAlign = 2; }, true},
        {"text horizontal", [](TVideoSettingsValues& v) { v.Text.HorAlign = 2; }, true},
        {"text vertical", [](TVideoSettingsValues& v) { v.Text.VerAlign = 1; }, true},
        {"no selection", [](TVideoSettingsValues& v) { v.Text.VerAlign = -1; }, false},
        {"image margin", [](TVideoSettingsValues& v) { v.Image.HorMargin = 1; }, true},
        {"image v margin", [](TVideoSettingsValues& v) { v.Image.VerMargin = 1; }, true},
        {"text margin", [](TVideoSettingsValues& v) { v.Text.HorMargin = 1; }, true},
        {"text v margin", [](TVideoSettingsValues& v) { v.Text.VerMargin = 70000; }, true},
        {"image file", [](TVideoSettingsValues& v) { v.ImageFileName = "a.bmp"; }, true},
        {"text", [](TVideoSettingsValues& v) { v.TextStr = " "; }, true},
        {"font size", [](TVideoSettingsValues& v) { v.TextFont.Height = -13; }, true},
        {"font colour", [](TVideoSettingsValues& v) { v.TextFont.Color = 0; }, true},
        {"general page", [](TVideoSettingsValues& v) { v.VideoSizeRow = 3; }, false},
    };
    for (const auto& c : cases) {
        // Copies the prepared defaults, which already hold the dialog font. Changing Height from
        // -12 to -13 is enough to differ even though Size stays 9, and an alignment of -1 does not
        // count as a change.
        TVideoSettingsValues v = defaults;
        c.change(v);
        EXPECT_EQ(WaterMarkDiffersFromDefault(v, dialogFont), c.differs) << c.name;
    }
}

TEST(DialogHeightRule, GrowsWithTheEditUpToTheScreen) {
    const struct {
        // All in pixels. The table fits an edit height of 21 in the design: an edit of 80 adds 59,
        // so 386 becomes 445. The screen limit is applied before the design minimum: on a 400
        // pixel screen 445 is cut to 340, then raised back to 386.
        int edit, design, screen, frame;
        bool limit;
        int expected;
    } cases[] = {
        {21, 386, 1080, 0, true, 386},     // the design
        {80, 386, 1080, 30, true, 445},    // grows by as much as the edit
        {80, 400, 1080, 30, true, 459},    // also where the style needs more room
        {700, 386, 1080, 30, true, 990},   // 1080 - 60 - 30 of frame
        {700, 386, 1080, 30, false, 1065}, // the Default button's rule has no screen limit
        {15, 386, 1080, 0, true, 386},     // never below the design
        {80, 386, 400, 0, true, 386},      // a tiny screen still gets the design height
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoSettingsClientHeight(c.edit, c.design, c.screen, c.frame, c.limit),
                  c.expected)
            << c.edit << " " << c.screen;
    EXPECT_EQ(CentredTop(0, 1080, 480), 300);
    EXPECT_EQ(CentredTop(100, 1081, 480), 400);
}

TEST(PictureDialog, StartsAtTheFolderAndProposesAnExistingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("logo.BMP"));
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. Its content does not matter here, since only its existence decides whether
    // the name is proposed.
    QFile(file).open(QIODevice::WriteOnly);

    TPictureDialogStart s = PictureDialogStart(file);
    EXPECT_EQ(s.Directory, dir.path());
    EXPECT_EQ(s.FileName, "logo.BMP");

    // The folder exists but the file does not, so the dialog still starts there with no name
    // proposed.
    s = PictureDialogStart(dir.filePath(QStringLiteral("gone.bmp")));
    EXPECT_EQ(s.Directory, dir.path());
    EXPECT_EQ(s.FileName, "");

    // When the folder itself is missing, no start directory is given; the nearest existing parent
    // is not used instead.
    s = PictureDialogStart(dir.filePath(QStringLiteral("no/such/gone.bmp")));
    EXPECT_EQ(s.Directory, "");
    EXPECT_EQ(s.FileName, "");

    s = PictureDialogStart(QString());
    EXPECT_EQ(s.Directory, "");
}

TEST(PictureDialog, FiltersTakeBothCasesAndOfferPngAndJpeg) {
    const QStringList filters = PictureFilters(QStringLiteral(u"位图文件"));
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0], QStringLiteral(u"位图文件(*.bmp *.BMP)"));
    EXPECT_EQ(filters[1], "PNG (*.png *.PNG)");
    EXPECT_EQ(filters[2], "JPEG (*.jpg *.jpeg *.JPG *.JPEG)");
    // The label is joined directly to the pattern, so any blank between them has to come from the
    // label. The Chinese label above has none and gets none.
    EXPECT_EQ(PictureFilters(QStringLiteral("Bitmaps "))[0], "Bitmaps (*.bmp *.BMP)");
}

TEST(FontChoice, UnchangedDialogKeepsTheRecord) {
    TFontRecord initial = TestFont(16, TFontRecord::clWindowText);
    initial.Charset = 134;
    initial.Quality = TFontRecord::fqAntialiased;
    // What a font dialog gives back for the font it was shown: a point size, no strategy.
    QFont back(initial.Name);
    // 12 points equal the record's 16 pixels, so the size counts as unchanged.
    back.setPointSize(12);
    // The whole record is compared, so Charset, Quality and the clWindowText colour must survive
    // although the returned font says nothing about them. Handing back the resolved colour on the
    // next line must not replace clWindowText with a fixed colour either.
    EXPECT_EQ(ChosenFontRecord(initial, back, std::nullopt), initial);
    EXPECT_EQ(ChosenFontRecord(initial, back, initial.ToQColor()), initial);
}

TEST(FontChoice, ChosenFaceSizeEffectsAndColour) {
    const TFontRecord initial = TestFont(16, TFontRecord::clWindowText);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(48);
    chosen.setBold(true);
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    const TFontRecord r = ChosenFontRecord(initial, chosen, QColor(255, 0, 0));
    EXPECT_EQ(r.Name, "DejaVu Serif");
    EXPECT_EQ(r.Size, 48);
    // 48 points at 96 dots per inch are 48 * 96 / 72 = 64 pixels, stored negative.
    EXPECT_EQ(r.Height, -64);
    EXPECT_EQ(r.Style, TFontRecord::fsBold | TFontRecord::fsUnderline | TFontRecord::fsStrikeOut);
    // Red sits in the lowest byte of the record's colour, the reverse of the usual RGB hex
    // notation.
    EXPECT_EQ(r.Color, 0x000000FFu);
    // The font text carries all of it.
    TFontRecord back;
    TextToFont(back, FontToText(r));
    EXPECT_EQ(back, r);
}

TEST(WatermarkPreviewPicture, PixelsOfThePreview) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wide = dir.filePath(QStringLiteral("wide.bmp"));
    ASSERT_TRUE(ColumnBitmap(800, 100).save(wide, "BMP"));
    const QString small = dir.filePath(QStringLiteral("small.png"));
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(small, "PNG"));

    {
        SCOPED_TRACE("nothing set: plain navy");
        const TWatermarkPreviewPicture p = DrawWatermarkPreview(TVideoSettingsValues{});
        ASSERT_EQ(p.Error, TWatermarkPreviewPicture::None);
        EXPECT_EQ(p.Picture.size(), QSize(640, 480));
        EXPECT_TRUE(NonNavyBox(p.Picture).isNull());
    }
    {
        SCOPED_TRACE("centred text in the middle, in the chosen font, margins ignored");
        for (int pixels : {14, 40}) {
            TVideoSettingsValues v;
            v.TextStr = QStringLiteral("Marowen");
            // Alignment 1 centres in both directions. The large margins would push the text far
            // off if they were applied.
            v.Text = {1, 1, 200, 150};
            v.TextFont = TestFont(pixels);
            const TWatermarkPreviewPicture p = DrawWatermarkPreview(v);
            ASSERT_EQ(p.Error, TWatermarkPreviewPicture::None);
            // Measures with the same QFont conversion of the record, so the expected place follows
            // whatever font the system supplies.
            const QFontMetrics m(v.TextFont.ToQFont());
            const int w = m.horizontalAdvance(v.TextStr), h = m.height();
            const QRect item((640 - w) / 2, (480 - h) / 2, w, h);
            const QRect box = NonNavyBox(p.Picture);
            // The visible ink is smaller than the line box that is centred, so it must lie inside
            // the box, fill over 80% of its width and have its middle near the picture's. The
            // tolerance grows with the font: at 40 pixels it is 7 across and 20 down.
            EXPECT_TRUE(item.contains(box)) << pixels;
            EXPECT_GT(box.width(), w * 8 / 10) << pixels;
            EXPECT_NEAR(box.center().x(), 320, 3 + pixels / 10) << pixels;
            EXPECT_NEAR(box.center().y(), 240, pixels / 2) << pixels;
            EXPECT_EQ(p.Picture.pixelColor(box.center().x(), box.top() - 1), kNavy);
        }
    }
    {
        SCOPED_TRACE("a bitmap wider than 640, left: cut at the right edge");
        TVideoSettingsValues v;
        v.ImageFileName = wide;
        const TWatermarkPreviewPicture p = DrawWatermarkPreview(v);
        ASSERT_EQ(p.Error, TWatermarkPreviewPicture::None);
        EXPECT_EQ(NonNavyBox(p.Picture), QRect(0, 0, 640, 100));
        for (int x : {0, 300, 639})
            EXPECT_EQ(p.Picture.pixelColor(x, 50), ColumnColour(x)) << x;
    }
    {
        SCOPED_TRACE("right alignment with margin m covers 0..640-m with the left columns");
        for (int m : {0, 40, 600}) {
            TVideoSettingsValues v;
            v.ImageFileName = wide;
            // Right and bottom alignment with a bottom margin of 10, so the 100 pixel high bitmap
            // begins at 480 - 100 - 10 = 370.
            v.Image = {2, 2, m, 10};
            const TWatermarkPreviewPicture p = DrawWatermarkPreview(v);
            ASSERT_EQ(p.Error, TWatermarkPreviewPicture::None);
            // The 800 pixel bitmap does not fit, so it starts at x 0 and loses its right part
            // instead of sliding off to the left. With a margin of 40 it covers x 0 to 599, and x
            // 599 shows source column 599.
            EXPECT_EQ(NonNavyBox(p.Picture), QRect(0, 370, 640 - m, 100)) << m;
            EXPECT_EQ(p.Picture.pixelColor(0, 400), ColumnColour(0)) << m;
            EXPECT_EQ(p.Picture.pixelColor(639 - m, 400), ColumnColour(639 - m)) << m;
        }
    }
    {
        SCOPED_TRACE("text over the image");
        TVideoSettingsValues v;
        // Image and text keep their default placement, and both land in the top left corner, so
        // they overlap.
        v.ImageFileName = small;
        v.TextStr = QStringLiteral("MMMM");
        v.TextFont = TestFont(40, 0x00FFFFFF);
        const TWatermarkPreviewPicture p = DrawWatermarkPreview(v);
        ASSERT_EQ(p.Error, TWatermarkPreviewPicture::None);
        int white = 0, red = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const QColor c = p.Picture.pixelColor(x, y);
                // Only exact colours are counted; blended pixels at the glyph edges fall into
                // neither group. Enough white shows the text is drawn on top, and enough red shows
                // that the image remains visible around it.
                white += c == QColor(255, 255, 255);
                red += c == QColor(255, 0, 0);
            }
        EXPECT_GT(white, 100);
        EXPECT_GT(red, 5000);
        // The box is exactly the image, so the text did not reach beyond it.
        EXPECT_EQ(NonNavyBox(p.Picture), QRect(0, 0, 200, 100));
    }
}

TEST(WatermarkPreviewPicture, MissingOrUnreadableImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TVideoSettingsValues v;
    // Text is set as well, so an image error must be reported even though there is something else
    // to draw.
    v.TextStr = QStringLiteral("text");
    v.ImageFileName = dir.filePath(QStringLiteral("gone.bmp"));
    EXPECT_EQ(DrawWatermarkPreview(v).Error, TWatermarkPreviewPicture::ImageFileMissing);
    v.ImageFileName = dir.path(); // a folder is no picture file
    EXPECT_EQ(DrawWatermarkPreview(v).Error, TWatermarkPreviewPicture::ImageFileMissing);

    v.ImageFileName = dir.filePath(QStringLiteral("broken.bmp"));
    QFile broken(v.ImageFileName);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Starts with the bitmap signature but has no valid header after it, so the file exists and
    // yet cannot be decoded.
    broken.write("BM this is no bitmap");
    // Closing writes the buffered bytes to disk before the preview reads the file.
    broken.close();
    const TWatermarkPreviewPicture p = DrawWatermarkPreview(v);
    EXPECT_EQ(p.Error, TWatermarkPreviewPicture::ImageFileUnreadable);
    // On this failure the picture stays null; the text is not drawn alone on navy. Callers have to
    // look at Error before using Picture.
    EXPECT_TRUE(p.Picture.isNull());
}
