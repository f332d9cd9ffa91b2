#include "settings/dialog_height_rule.h"

#include <algorithm>

int VideoSettingsClientHeight(int editHeight, int screenHeight, int frameHeight,
                              bool limitToScreen) {
    int client = editHeight + (VideoSettingsDesignClientHeight - VideoSettingsDesignEditHeight);
    if (limitToScreen)
        client = std::min(client, screenHeight - 60 - frameHeight);
    return std::max(client, VideoSettingsDesignClientHeight);
}
