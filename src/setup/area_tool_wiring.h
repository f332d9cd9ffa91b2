#pragma once

class TAreaFrame;
class TAreaSelectionTool;
class TWindowPicker;
struct TAreaTools;

// Joins the area and window dialogs to the area frame and the selection tools: fills `tools`
// with `frame`, `selection` and `picker`, which outlive every dialog. UI thread only.
void ConnectAreaToolHooks(TAreaTools& tools, TAreaFrame& frame, TAreaSelectionTool& selection,
                          TWindowPicker& picker);
