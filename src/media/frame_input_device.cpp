#include "media/frame_input_device.h"

#include "media/live_object_registry.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

std::unique_ptr<TFrameInputDevice> TFrameInputDevice::Open(const QString& AFileName,
                                                           const TParsedInputOptions& AOptions,
                                                           QString& AError) {
    int64_t id = 0;
    if (!TLiveObjectRegistry::ParseId(AFileName.toStdString(), id)) {
        AError = QStringLiteral("The frameinput file name \"%1\" is not the id of a frame input "
                                "adapter")
                     .arg(AFileName);
        return nullptr;
    }
    auto link = TLiveObjectRegistry::Instance().Find<TFrameInputLink>(id);
    if (!link) {
        AError = QStringLiteral("No frame input adapter has the id %1").arg(id);
        return nullptr;
    }
    if (!AOptions.InputType.isEmpty() && AOptions.InputType != QLatin1String("canvas")) {
        AError = QStringLiteral("Invalid value \"%1\" for option -input_type (the frameinput "
                                "device takes canvas)")
                     .arg(AOptions.InputType);
        return nullptr;
    }
    if (AOptions.PixelFormat != AV_PIX_FMT_NONE && AOptions.PixelFormat != AV_PIX_FMT_BGR24) {
        AError = QStringLiteral("Invalid value \"%1\" for option -pix_fmt (the frameinput device "
                                "takes bgr24)")
                     .arg(QString::fromUtf8(av_get_pix_fmt_name(AOptions.PixelFormat)));
        return nullptr;
    }
    if (AOptions.Width <= 0 || AOptions.Height <= 0) {
        AError = QStringLiteral("The frameinput device needs the frame size (-s)");
        return nullptr;
    }
    if (AOptions.SampleRate > 0 || AOptions.Channels > 0 ||
        AOptions.SampleFormat != AV_SAMPLE_FMT_NONE || AOptions.PausePointer != 0) {
        AError = QStringLiteral("The frameinput device takes no audio options (-ar, -ac, "
                                "-sample_fmt, -pause_pointer)");
        return nullptr;
    }
    std::unique_ptr<TFrameInputDevice> device(new TFrameInputDevice);
    device->FLink = std::move(link);
    device->FAdapterId = id;
    if (AOptions.FrameRate.num > 0)
        device->FRate = AOptions.FrameRate;
    device->FRealTime = AOptions.RealTime;
    device->FCanvas = std::make_unique<TFrameCanvas>(AOptions.Width, AOptions.Height, 24);
    TInputStream s;
    s.Type = AVMEDIA_TYPE_VIDEO;
    s.Width = AOptions.Width;
    s.Height = AOptions.Height;
    s.PixelFormat = AV_PIX_FMT_BGR24;
    s.FrameRate = device->FRate;
    s.SampleAspect = AVRational{1, 1};
    device->FStreams.push_back(s);
    device->FFrame.reset(av_frame_alloc());
    return device;
}

QString TFrameInputDevice::Name() const {
    return QStringLiteral("frame input %1").arg(FAdapterId);
}

void TFrameInputDevice::Begin(TTaskControl& AControl, int64_t) {
    FControl = &AControl;
    FClockStartUs = AControl.StartTimeUs();
}

int64_t TFrameInputDevice::NextDueUs() const {
    if (!FRealTime || !FControl)
        return -1;
    return FClockStartUs + av_rescale_q(FFrameNumber, av_inv_q(FRate), MicrosecondBase);
}

TReadResult TFrameInputDevice::Read(TInputFrame& AFrame, QString& AError) {
    const int64_t timeUs = av_rescale_q(FFrameNumber, av_inv_q(FRate), MicrosecondBase);
    if (FControl) {
        if (FRealTime ? !FControl->WaitForRecordingTime(FClockStartUs + timeUs)
                      : FControl->StopRequested())
            return TReadResult::Stopped;
        // A frame whose whole interval has gone by (the encoder was busy with its first frames
        // or the machine with something else) is not grabbed late under its own time: the
        // picture of now goes to the frame whose interval holds now, and the frames between
        // repeat the one before, as they stood on the screen. The first frame is the start's.
        if (FRealTime && FFrameNumber > 0)
            FFrameNumber = std::max(
                FFrameNumber, av_rescale_q_rnd(FControl->RecordingTimeUs() - FClockStartUs,
                                               MicrosecondBase, av_inv_q(FRate), AV_ROUND_DOWN));
    }
    return Grab(AFrame, AError);
}

TReadResult TFrameInputDevice::ReadCaptured(TInputFrame& AFrame, int64_t AUntilUs, bool ACutSound,
                                            std::chrono::steady_clock::time_point) {
    // After a stop, a picture whose time had come by then is still taken while sound already
    // taken runs on past the last picture, so that the sound need not end short of it.
    const int64_t dueUs = NextDueUs();
    const int64_t timeUs = av_rescale_q(FFrameNumber, av_inv_q(FRate), MicrosecondBase);
    if (ACutSound || dueUs < 0 || timeUs >= AUntilUs || dueUs > FControl->RecordingTimeUs())
        return TReadResult::End;
    QString error;
    return Grab(AFrame, error) == TReadResult::Frame ? TReadResult::Frame : TReadResult::End;
}

TReadResult TFrameInputDevice::Grab(TInputFrame& AFrame, QString& AError) {
    const int64_t n = ++FFrameNumber;
    const int64_t timeUs = av_rescale_q(n - 1, av_inv_q(FRate), MicrosecondBase);
    TInputFrameInfo info;
    info.TimeStamp = timeUs;
    info.LastTimeStamp = n > 1 ? av_rescale_q(n - 2, av_inv_q(FRate), MicrosecondBase) : -1;
    info.FrameNumber = n;
    info.Width = FCanvas->Width();
    info.Height = FCanvas->Height();
    info.BitsPerPixel = 24;
    info.BytesPerLine = FCanvas->BytesPerLine();
    info.BytesPerFrame = FCanvas->BytesPerFrame();
    info.PixelFormat = AV_PIX_FMT_BGR24;
    if (FLink->ReadFrame(*FCanvas, info, AError) < 0)
        return TReadResult::Error;

    // The frame points into the canvas; the task converts it before the next request.
    AVFrame* f = FFrame.get();
    av_frame_unref(f);
    f->format = AV_PIX_FMT_BGR24;
    f->width = FCanvas->Width();
    f->height = FCanvas->Height();
    f->data[0] = FCanvas->Data();
    f->linesize[0] = FCanvas->BytesPerLine();
    f->sample_aspect_ratio = AVRational{1, 1};
    AFrame.Stream = 0;
    AFrame.Frame = f;
    AFrame.TimeUs = timeUs;
    AFrame.DurationUs = av_rescale_q(n, av_inv_q(FRate), MicrosecondBase) - timeUs;
    return TReadResult::Frame;
}
