#pragma once

#include <QString>

// The recording and playback libraries explain failures in English (marowen-record and the
// logs show them so). What a window shows goes through here: the messages and reasons known
// to reach users come out in Chinese, file names and numbers kept; others stay as they are.
// Any thread.
QString InterfaceMessage(const QString& message);
