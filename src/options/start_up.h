#pragma once

class QFont;

// What every start sets before the settings file is read, the program's and marowen-record's
// alike: the program folders, the default store folder, the settings file's name and the text
// watermark's font (`windowFont` in the window text colour). With `createFolders` the store
// folder and the settings folder are made (a folder that cannot be made shows later as the
// save's error); without, nothing is written. UI thread.
void PrepareSettings(const QFont& windowFont, bool createFolders);
