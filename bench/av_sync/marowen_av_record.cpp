// Records a frame input (a moving grey ramp) and one live sound input for a given time:
// marowen_av_record OUTPUT SECONDS "SOUND INPUT NAME" "SOUND INPUT OPTIONS" "OUTPUT OPTIONS"
//                   [FRAME RATE] [PAUSE AT SECONDS] [PAUSE FOR SECONDS]
// "%PAUSE%" in the sound input options becomes the id of a pause flag that follows the pause.
// Exit status 0 when the recording finished, 1 otherwise (the reason on stderr).
#include "../support/encoder_end.h"
#include "media/frame_input_adapter.h"
#include "media/pause_flag.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 6 || argc > 9) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT SECONDS \"SOUND INPUT\" \"SOUND OPTIONS\" \"OUTPUT "
                     "OPTIONS\" [RATE] [PAUSE AT] [PAUSE FOR]\n",
                     argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const QString rate = argc > 6 ? QString::fromLocal8Bit(argv[6]) : QStringLiteral("15");
    const double pauseAt = argc > 7 ? std::atof(argv[7]) : -1;
    const double pauseFor = argc > 8 ? std::atof(argv[8]) : 0;

    TFrameInputAdapter adapter;
    adapter.OnReadFrameCanvas = [](TFrameInputAdapter&, TFrameCanvas& ACanvas,
                                   const TInputFrameInfo& AInfo) {
        for (int y = 0; y < ACanvas.Height(); ++y)
            std::memset(ACanvas.ScanLine(y), int((y + AInfo.FrameNumber * 4) % 256),
                        size_t(ACanvas.BytesPerLine()));
        return 0;
    };
    TPauseFlag flag;
    TFFEncoder encoder;
    encoder.TriggerEventInMainThread = false;
    TEncoderEnd end(encoder);
    TInputOptions frames;
    frames.Options = QStringLiteral("-f frameinput -re -input_type canvas -pix_fmt bgr24 -r %1/1 "
                                    "-s 320x240")
                         .arg(rate);
    TInputOptions sound;
    sound.Options = QString::fromLocal8Bit(argv[4]).replace("%PAUSE%", flag.IdText());
    TOutputOptions out;
    out.Options = QString::fromLocal8Bit(argv[5]);
    if (encoder.AddTask(adapter.IdText(), frames) < 0 ||
        encoder.AddInput(0, QString::fromLocal8Bit(argv[3]), sound) < 0 ||
        encoder.SetOutput(0, QString::fromLocal8Bit(argv[1]), out) < 0 || encoder.Start(10) < 0) {
        std::fprintf(stderr, "%s\n", encoder.LastErrMsg().toLocal8Bit().constData());
        return 1;
    }
    using namespace std::chrono;
    const auto start = steady_clock::now();
    auto sleepTo = [&](double AAt) {
        return !end.WaitUntil(start + duration_cast<steady_clock::duration>(duration<double>(AAt)));
    };
    bool running = true;
    if (pauseAt >= 0 && pauseAt < seconds && (running = sleepTo(pauseAt))) {
        encoder.Pause();
        flag.Set(1);
        if ((running = sleepTo(pauseAt + pauseFor))) {
            encoder.Resume();
            flag.Set(0);
        }
    }
    if (running)
        sleepTo(seconds + (pauseAt >= 0 ? pauseFor : 0));
    encoder.Stop(true);
    return end.ExitStatus();
}
