// Runs one TFFEncoder task: marowen_encode INPUT OUTPUT "OUTPUT OPTIONS" ["INPUT OPTIONS"]
// Exit status 0 when the task finished, 1 otherwise (the reason on stderr).
#include "../support/encoder_end.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT \"OUTPUT OPTIONS\" [\"INPUT OPTIONS\"]\n",
                     argv[0]);
        return 2;
    }
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    encoder.ThreadPriority = TThreadPriority::Normal;
    TEncoderEnd end(encoder);

    TInputOptions in;
    if (argc == 5)
        in.Options = QString::fromLocal8Bit(argv[4]);
    TOutputOptions out;
    out.Options = QString::fromLocal8Bit(argv[3]);
    const int task = encoder.AddTask(QString::fromLocal8Bit(argv[1]), in);
    if (task < 0 || encoder.SetOutput(task, QString::fromLocal8Bit(argv[2]), out) < 0 ||
        encoder.Start(1) < 0) {
        std::fprintf(stderr, "%s\n", encoder.LastErrMsg().toLocal8Bit().constData());
        return 1;
    }
    end.Wait();
    return end.ExitStatus();
}
