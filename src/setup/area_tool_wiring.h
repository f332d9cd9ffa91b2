#pragma once

// Joins the area and window dialogs to the area frame and the selection tools: fills
// AreaTools() with the frame AreaFrame, the area selection and the window picking, and lets the
// frame's drag and the selection write into the open area dialog's spin edits. Call once the
// long-lived windows exist. UI thread only.
void ConnectAreaToolHooks();
