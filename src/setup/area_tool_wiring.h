#pragma once

struct TAreaTools;

// Joins the area and window dialogs to the area frame and the selection tools: fills `tools`
// with the frame AreaFrame, the area selection and the window picking. Call once the
// long-lived windows exist. UI thread only.
void ConnectAreaToolHooks(TAreaTools& tools);
