/*
 * Grows the design height by the edit's surplus: an edit of 40 on a design of 386 gives 405.
 */
#include "settings/dialog_height_rule.h"

#include <algorithm>

int VideoSettingsClientHeight(int editHeight, int designHeight, int screenHeight, int frameHeight,
                              bool limitToScreen) {
    int client = editHeight + (designHeight - VideoSettingsDesignEditHeight);
    if (limitToScreen)
        client = std::min(client, screenHeight - 60 - frameHeight);
    return std::max(client, designHeight);
}
