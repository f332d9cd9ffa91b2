#pragma once

// The settings dialog grows with the text watermark's edit, so that a large watermark font
// shows whole: its client area is the edit's height plus the rest of the design.
inline constexpr int VideoSettingsDesignClientHeight = 386;
inline constexpr int VideoSettingsDesignEditHeight = 21;

// Client height for an edit `editHeight` high, in a dialog whose client is `designHeight`
// high with an edit of the design height (VideoSettingsDesignClientHeight, or more where the
// style's tab bar and group titles need it). With `limitToScreen`, the whole window (client
// plus `frameHeight` of title bar and borders) is kept at most `screenHeight` - 60. Never
// below `designHeight`.
int VideoSettingsClientHeight(int editHeight, int designHeight, int screenHeight, int frameHeight,
                              bool limitToScreen);

// Top of the window frame that centres a window `frameTotalHeight` high on the screen.
inline int CentredTop(int screenTop, int screenHeight, int frameTotalHeight) {
    return screenTop + (screenHeight - frameTotalHeight) / 2;
}
