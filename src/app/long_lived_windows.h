#pragma once

#include <QStringList>

// Creates the windows that live for the whole run, in their fixed order; the main window
// comes first. UI thread only.
void CreateLongLivedWindows();

// Destroys them, last created first. UI thread only.
void DestroyLongLivedWindows();

// Every long-lived window, in creation order.
QStringList LongLivedWindowNames();
// The ones that exist now, in creation order.
QStringList ExistingLongLivedWindows();
