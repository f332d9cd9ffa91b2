#pragma once

#include "media/av_support.h"

#include <QString>

// Rewrites a recording's container without re-encoding: its packets go into a new file of
// the same container in the same folder, which then takes the recording's name (rename), so
// that a reader sees either the old file or the new one. MP4 and MOV come out as standard
// files with one index at the front; WMV and FLV with a header that holds the true duration.
// When anything fails, the new file is removed and the recording is left as it was.

// MP4 and MOV: written as fragments while recording, so that a crash loses at most the last
// fragment, and rewritten at the end.
bool IsFragmentedWhileRecording(const AVOutputFormat* AFormat);

// The temporary name of the rewrite: "<folder>/.<name>.part".
QString RewriteTempName(const QString& AFileName);

struct TRewriteResult {
    bool Ok = false;
    QString Error;    // why it failed, for the user
    int64_t Packets = 0;
    bool Damaged = false; // the recording ended in damaged data; what came before was kept
};

// Any thread. AFormat: the container to write (null: the one the file name's extension names).
// With ATolerateDamage (a recording cut short by a crash) a damaged end is left out; without
// it, a read error fails the rewrite.
TRewriteResult RewriteOutputFile(const QString& AFileName, const AVOutputFormat* AFormat,
                                 bool ATolerateDamage);
