// Rewrites a recording (a fragmented MP4 or MOV, or a WMV/FLV cut short) the way the end of a
// recording and the next start do: marowen_finish FILE [--damaged]. Prints nothing on success.
#include "media/output_rewriter.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: marowen_finish FILE [--damaged]\n", stderr);
        return 2;
    }
    const TRewriteResult r = RewriteOutputFile(args[0], nullptr, args.contains("--damaged"));
    if (!r.Ok) {
        std::fputs((r.Error + u'\n').toLocal8Bit().constData(), stderr);
        return 1;
    }
    return 0;
}
