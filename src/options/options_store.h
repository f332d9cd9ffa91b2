#pragma once

#include <QString>

struct TOptions;

// Reads section "General" of Runtime().SettingsFileName into Options(): every field but
// RecordMode and CursorCapture, with the defaults and corrections of the record; then, when
// Runtime().WatermarkFont exists, applies WMark_TextFontInfo to it. A missing or damaged file
// gives the defaults; nothing is reported. UI thread only.
void LoadOptions();

// Writes every field of Options() to section "General" of Runtime().SettingsFileName,
// keeping other sections and keys. The file is replaced atomically: it is always either the
// old or the new one. Throws EOptionsError("Unable to write to <path>") on failure; the record
// is never changed. UI thread only.
void SaveOptions();

// Writes every field of `options` to section "General" of `fileName` in the same way.
void SaveOptionsTo(const TOptions& options, const QString& fileName);
