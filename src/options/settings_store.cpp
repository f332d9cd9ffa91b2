/*
 * Passes the store's record and file name to SaveOptionsTo.
 */
#include "options/settings_store.h"

#include "options/options_store.h"

void TSettingsStore::Save() const {
    SaveOptionsTo(FValues, FFileName);
}
