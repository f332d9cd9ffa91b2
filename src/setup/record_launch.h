#pragma once

#include "engine/record_mode.h"

#include <QString>

class TRecordingSession;
struct TRecordSetup;

// The per-user state key that marks the explanation of key bindings as given.
inline constexpr char KeyBindingToldKey[] = "DesktopKeyBindingTold";

// A launch is refused while a recording runs; the main window shows this.
QString RecordingRunsText();
// The window chosen in the window dialog vanished before the recording could start.
QString WindowGoneText();

// One record button's launch: refuses while `session` records; creates the mode's dialog owned
// by the main window, prepares it, applies the texts, selects the stored audio input and shows
// it; after OK runs the disk-space guard, builds the recording's request from the settings and
// the dialog (its rectangle and a new output file name), hides the main window and the area
// frame and hands the request to `session`, whose windows and end handling take over. The
// dialog is freed on every path. UI thread only.
void LaunchRecording(TRecordMode mode, TRecordingSession& session, const TRecordSetup& setup);
