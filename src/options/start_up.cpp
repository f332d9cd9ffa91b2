/*
 * Sets the runtime values and options that LoadOptions builds on, so it must run before it: the
 * settings file name, the fallback store folder and the font that a stored font text is applied
 * to.
 */
#include "options/start_up.h"

#include "options/font_text.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/store_dir.h"
#include "options/watermark_settings.h"
#include "platform/file_system.h"

#include <QColor>
#include <QDir>

void PrepareSettings(const QFont& windowFont, bool createFolders) {
    TRuntimeValues& runtime = Runtime();
    TOptions& options = Options();
    runtime.ProgramDir = FileSystem().ProgramDir();
    runtime.LibAVDir = runtime.ProgramDir + QStringLiteral("LibAV");

    // The default store folder exists at every start of the program, even when the settings
    // name another.
    options.StoreDir = DefaultStoreDir();
    if (createFolders)
        QDir().mkpath(options.StoreDir);

    const QString configDir = SpecialFolderPath(TSpecialFolder::Config);
    // Without this test an empty config path would give a settings folder at the file system root;
    // instead the file name stays unset.
    if (!configDir.isEmpty()) {
        const QString settingsDir = configDir + QStringLiteral("/Marowen");
        if (createFolders)
            QDir().mkpath(settingsDir);
        runtime.SettingsFileName = settingsDir + QStringLiteral("/Marowen60.ini");
    }

    const auto lock = LockWatermarkFields();
    TFontRecord font = TFontRecord::FromQFont(windowFont, QColor());
    // Replaces the colour taken from the invalid QColor() above, before the font is stored and
    // turned into text.
    font.Color = TFontRecord::clWindowText;
    runtime.WatermarkFont = font;
    options.WMark_TextFontInfo = FontToText(font);
}
