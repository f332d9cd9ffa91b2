#pragma once

// Writes the built-in table's texts into every window that has registered its texts
// (text_registration.h): the main caption, then PublicTexts, then the tray menu, the main
// menu, each record mode's button and dialog, the other main-window buttons with their
// dialogs, the completion window and the toolbar. Applying twice equals applying once.
// UI thread only.
void ApplyLanguage();
