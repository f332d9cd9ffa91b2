#include "media/live_input.h"

namespace {
// Pictures: about two seconds at common rates; later ones replace the oldest.
constexpr size_t MaxQueuedPictures = 60;
// Sound blocks are about 10 ms each: a minute of backlog means the task has stalled.
constexpr size_t MaxQueuedSoundBlocks = 6000;
} // namespace

TLiveInput::TLiveInput(QString AName, std::vector<std::unique_ptr<TLiveSource>> ASources)
    : FName(std::move(AName)), FSources(std::move(ASources)) {
    for (const auto& source : FSources) {
        FStreams.push_back(source->Stream());
        const bool video = source->Stream().Type == AVMEDIA_TYPE_VIDEO;
        FSink.AddStream(source->Stream().Type, video ? MaxQueuedPictures : MaxQueuedSoundBlocks,
                        video);
    }
    FSelected.assign(FSources.size(), false);
}

TLiveInput::~TLiveInput() {
    End();
}

bool TLiveInput::SelectStreams(const std::vector<int>& AStreams, QString&) {
    for (int s : AStreams)
        if (s >= 0 && s < int(FSelected.size()))
            FSelected[size_t(s)] = true;
    return true;
}

void TLiveInput::Begin(TTaskControl& AControl, int64_t) {
    FSink.Begin(AControl);
    for (size_t i = 0; i < FSources.size(); ++i)
        if (FSelected[i])
            FSink.StartStream(int(i));
    for (size_t i = 0; i < FSources.size(); ++i)
        if (FSelected[i])
            FSources[i]->Start(FSink, int(i));
}

TReadResult TLiveInput::Read(TInputFrame& AFrame, QString& AError) {
    FCurrent = TLiveSink::TItem();
    const TReadResult r = FSink.Take(FCurrent, AError);
    if (r != TReadResult::Frame)
        return r;
    Hand(AFrame);
    return TReadResult::Frame;
}

bool TLiveInput::WaitReadable(TTaskControl& AControl, int64_t AUntilUs) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::microseconds(AUntilUs - AControl.RecordingTimeUs());
    return FSink.WaitForWork(deadline);
}

TReadResult TLiveInput::ReadCaptured(TInputFrame& AFrame, int64_t AUntilUs, bool ACutSound,
                                     std::chrono::steady_clock::time_point ADeadline) {
    FCurrent = TLiveSink::TItem();
    if (!FSink.TakeCaptured(FCurrent, AUntilUs, ACutSound, ADeadline))
        return TReadResult::End;
    Hand(AFrame);
    return TReadResult::Frame;
}

void TLiveInput::Hand(TInputFrame& AFrame) const {
    AFrame.Stream = FCurrent.Stream;
    AFrame.Frame = FCurrent.Frame.get();
    AFrame.TimeUs = FCurrent.TimeUs;
    AFrame.DurationUs = FCurrent.DurationUs;
}

void TLiveInput::End() {
    for (auto& source : FSources)
        source->Stop();
    // The devices close as soon as the task is done with them (the microphone is no longer in
    // use, the camera's light goes off), not when the encoder's tasks are cleared.
    FSources.clear();
}
