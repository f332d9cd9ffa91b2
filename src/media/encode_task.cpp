#include "media/encode_task.h"

#include "media/audio_stream_encoder.h"
#include "media/output_muxer.h"
#include "media/sound_mixer.h"
#include "media/video_stream_encoder.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <exception>

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto ProgressInterval = std::chrono::milliseconds(500);
// How long a stopped task waits for sound that was captured before the stop to arrive.
constexpr auto CapturedWait = std::chrono::milliseconds(250);
// How far pictures grabbed in real time may run ahead of sound that is still on its way.
constexpr int64_t MaxPictureLeadUs = 1000000;

// The hooks and options of TOutputOptions that the encoder does not support fail here.
bool CheckOutputOptions(const TOutputOptions& AOptions, QString& AError) {
    if (!AOptions.Presets.trimmed().isEmpty()) {
        AError = QStringLiteral("Presets are not supported");
        return false;
    }
    if (AOptions.AudioInputHook || AOptions.AudioOutputHook || AOptions.VideoOutputHook ||
        AOptions.FrameInputHook || AOptions.FrameOutputHook || AOptions.Join) {
        AError = QStringLiteral("Only the video input hook is supported");
        return false;
    }
    if (AOptions.VideoInputHook && AOptions.VideoHookBitsPixel != 24 &&
        AOptions.VideoHookBitsPixel != 32) {
        AError = QStringLiteral("VideoHookBitsPixel must be 24 or 32");
        return false;
    }
    return true;
}

// Containers that carry pictures only as cover art (MP3): no video unless -c:v asks for it.
bool TakesVideo(const AVOutputFormat* AFormat) {
    return AFormat->video_codec != AV_CODEC_ID_NONE && AFormat->video_codec != AV_CODEC_ID_PNG &&
           AFormat->video_codec != AV_CODEC_ID_MJPEG;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct TEncodeTask::TOutput {
    QString FileName;
    TParsedOutputOptions Options;
    std::unique_ptr<TOutputMuxer> Muxer;
    std::unique_ptr<TVideoStreamEncoder> Video;
    std::unique_ptr<TAudioStreamEncoder> Audio;
    std::vector<TStreamEncoder*> Streams; // the video stream first
    int64_t TotalDurationUs = 0;
    int64_t ReportAtSize = 0;       // 0 once reported
    int64_t ReportAtDurationUs = 0; // 0 once reported
    // Several live inputs' sound mixed into Audio: the inputs and their streams, Audio's own
    // input first.
    std::unique_ptr<TSoundMixer> Mixer;
    std::vector<int> MixInputs;
    std::vector<int> MixStreams;

    // The mixer's index for input AInput, -1 when it is not mixed.
    int MixMember(int AInput) const {
        for (size_t m = 0; m < MixInputs.size(); ++m)
            if (MixInputs[m] == AInput)
                return int(m);
        return -1;
    }
    bool MixEnded() const {
        for (size_t m = 0; m < MixInputs.size(); ++m)
            if (!Mixer->Ended(int(m)))
                return false;
        return true;
    }

    // Run state.
    ITaskEvents* Events = nullptr;
    TClock::time_point Started{};
    TClock::time_point LastProgress{};

    // True once when the output first reaches one of the marks.
    bool PassedMark() {
        bool passed = false;
        if (ReportAtSize > 0 && Muxer->Size() >= ReportAtSize) {
            ReportAtSize = 0;
            passed = true;
        }
        if (ReportAtDurationUs > 0 && Muxer->WrittenUs() >= ReportAtDurationUs) {
            ReportAtDurationUs = 0;
            passed = true;
        }
        return passed;
    }

    // Flushes the encoders of streams that take nothing more. Once only one stream is left,
    // the muxer's queue is emptied and the rest goes straight to it: the interleaver would
    // otherwise hold everything back waiting for the ended stream.
    void EndFinishedStreams() {
        int open = 0;
        for (TStreamEncoder* s : Streams)
            open += !s->Finish();
        if (Streams.size() > 1 && open <= 1 && Muxer->Interleaving() && !Muxer->Failed())
            Muxer->EndInterleaving();
    }
};

// ---------------------------------------------------------------------------------------------

TEncodeTask::TEncodeTask(int AIndex) : FIndex(AIndex) {}

TEncodeTask::~TEncodeTask() = default;

bool TEncodeTask::AddInput(std::unique_ptr<TMediaInput> AInput, QString& AError) {
    if (FOutput) {
        AError = QStringLiteral("Inputs must be added before the output is set");
        return false;
    }
    FInputs.push_back(std::move(AInput));
    return true;
}

bool TEncodeTask::SetOutput(const QString& AFileName, const TOutputOptions& AOptions,
                            const TOutputFileWriter::TTestDisk& ATestDisk, QString& AError) {
    if (FOutput) {
        AError = QStringLiteral("The task already has an output");
        return false;
    }
    // The caller expects a result, never an exception.
    try {
        return BuildOutput(AFileName, AOptions, ATestDisk, AError);
    } catch (const std::exception& e) {
        AError = QStringLiteral("Cannot set up the output \"%1\" (%2)")
                     .arg(AFileName, QString::fromUtf8(e.what()));
    } catch (...) {
        AError = QStringLiteral("Cannot set up the output \"%1\"").arg(AFileName);
    }
    return false;
}

bool TEncodeTask::BuildOutput(const QString& AFileName, const TOutputOptions& AOptions,
                              const TOutputFileWriter::TTestDisk& ATestDisk, QString& AError) {
    if (!CheckOutputOptions(AOptions, AError))
        return false;
    auto out = std::make_unique<TOutput>();
    out->FileName = AFileName;
    if (!TOptionParser::ParseOutput(AOptions.Options, out->Options, AError))
        return false;
    const TParsedOutputOptions& o = out->Options;
    const AVOutputFormat* format = TOutputMuxer::FindContainer(AFileName, o.Format, AError);
    if (!format)
        return false;

    // Encoders named by the options must exist whether or not a stream uses them; the others
    // are the container's defaults.
    auto encoder = [&](const QString& AName, AVMediaType AType, const char* AOption) {
        return TStreamEncoder::FindEncoder(AName, AType, AOption, format, AFileName, AError);
    };
    const AVCodec* audioCodec = nullptr;
    const AVCodec* videoCodec = nullptr;
    if (!o.AudioCodec.isEmpty() &&
        !(audioCodec = encoder(o.AudioCodec, AVMEDIA_TYPE_AUDIO, "-c:a")))
        return false;
    if (!o.VideoCodec.isEmpty() &&
        !(videoCodec = encoder(o.VideoCodec, AVMEDIA_TYPE_VIDEO, "-c:v")))
        return false;

    const TStreamChoice pick = ChooseStreams();
    const bool useVideo = pick.VideoInput >= 0 && (videoCodec || TakesVideo(format));
    const bool useAudio =
        pick.AudioInput >= 0 && (audioCodec || format->audio_codec != AV_CODEC_ID_NONE);
    if (!useVideo && !useAudio) {
        AError = QStringLiteral("The inputs have no sound or picture for \"%1\"").arg(AFileName);
        return false;
    }

    out->Muxer = TOutputMuxer::Create(format, AFileName, o.HasStrict ? &o.Strict : nullptr, AError);
    if (!out->Muxer)
        return false;
    CopyMetadata(*out->Muxer);

    if (useVideo) {
        if (!videoCodec && !(videoCodec = encoder(QString(), AVMEDIA_TYPE_VIDEO, "-c:v")))
            return false;
        const TMediaInput& input = *FInputs[pick.VideoInput];
        out->Video = TVideoStreamEncoder::Create(
            *out->Muxer, videoCodec, pick.VideoInput, pick.VideoStream,
            input.Streams()[pick.VideoStream], input.Name(), o,
            {AOptions.VideoInputHook, AOptions.VideoHookBitsPixel}, AError);
        if (!out->Video)
            return false;
        out->Streams.push_back(out->Video.get());
    }
    if (useAudio) {
        if (!audioCodec && !(audioCodec = encoder(QString(), AVMEDIA_TYPE_AUDIO, "-c:a")))
            return false;
        out->Audio = TAudioStreamEncoder::Create(
            *out->Muxer, audioCodec, pick.AudioInput, pick.AudioStream,
            FInputs[pick.AudioInput]->Streams()[pick.AudioStream], o, AError);
        if (!out->Audio)
            return false;
        out->Streams.push_back(out->Audio.get());
        if (pick.MixInputs.size() > 1) {
            const TInputStream& first = FInputs[pick.AudioInput]->Streams()[pick.AudioStream];
            out->Mixer = std::make_unique<TSoundMixer>(first.SampleRate, first.Channels,
                                                       int(pick.MixInputs.size()));
            out->MixInputs = pick.MixInputs;
            out->MixStreams = pick.MixStreams;
        }
    }

    QStringList streams;
    for (const TStreamEncoder* s : out->Streams)
        streams << s->Description();
    const auto mode = AOptions.ReplaceExisting ? TOutputFileWriter::TMode::MayReplace
                                               : TOutputFileWriter::TMode::CreateNew;
    if (!out->Muxer->OpenFile(mode, ATestDisk, streams.join(QStringLiteral(" and ")), AError))
        return false;
    if (!SelectInputStreams(*out, AError))
        return false;
    out->TotalDurationUs = ExpectedDurationUs(*out);
    out->ReportAtSize = std::max<int64_t>(0, AOptions.ReportAtSize);
    out->ReportAtDurationUs = std::max<int64_t>(0, AOptions.ReportAtDurationUs);
    FOutput = std::move(out);
    return true;
}

TEncodeTask::TStreamChoice TEncodeTask::ChooseStreams() const {
    // The largest picture of the first input with video, the most channels of the first
    // input with sound.
    TStreamChoice c;
    for (int i = 0; i < int(FInputs.size()); ++i) {
        const auto& streams = FInputs[i]->Streams();
        for (int s = 0; s < int(streams.size()); ++s) {
            const TInputStream& st = streams[s];
            if (st.Type == AVMEDIA_TYPE_VIDEO && !st.AttachedPicture &&
                (c.VideoInput < 0 || c.VideoInput == i)) {
                if (c.VideoInput < 0 ||
                    int64_t(st.Width) * st.Height >
                        int64_t(streams[c.VideoStream].Width) * streams[c.VideoStream].Height) {
                    c.VideoInput = i;
                    c.VideoStream = s;
                }
            } else if (st.Type == AVMEDIA_TYPE_AUDIO && (c.AudioInput < 0 || c.AudioInput == i)) {
                if (c.AudioInput < 0 || st.Channels > streams[c.AudioStream].Channels) {
                    c.AudioInput = i;
                    c.AudioStream = s;
                }
            }
        }
    }
    // Sound captured as the recording runs is on the recording clock, so that of every further
    // live input is mixed in.
    if (c.AudioInput >= 0 && FInputs[c.AudioInput]->Live()) {
        c.MixInputs.push_back(c.AudioInput);
        c.MixStreams.push_back(c.AudioStream);
        for (int i = c.AudioInput + 1; i < int(FInputs.size()); ++i) {
            if (!FInputs[i]->Live())
                continue;
            const auto& streams = FInputs[i]->Streams();
            int best = -1;
            for (int s = 0; s < int(streams.size()); ++s)
                if (streams[s].Type == AVMEDIA_TYPE_AUDIO &&
                    (best < 0 || streams[s].Channels > streams[best].Channels))
                    best = s;
            if (best >= 0) {
                c.MixInputs.push_back(i);
                c.MixStreams.push_back(best);
            }
        }
        if (c.MixInputs.size() < 2) {
            c.MixInputs.clear();
            c.MixStreams.clear();
        }
    }
    return c;
}

void TEncodeTask::CopyMetadata(TOutputMuxer& AMuxer) const {
    for (const auto& input : FInputs)
        if (input->Metadata()) {
            AMuxer.CopyMetadata(input->Metadata());
            return;
        }
}

bool TEncodeTask::SelectInputStreams(const TOutput& AOutput, QString& AError) {
    // Inputs decode only what the output takes.
    for (int i = 0; i < int(FInputs.size()); ++i) {
        std::vector<int> wanted;
        for (const TStreamEncoder* s : AOutput.Streams)
            if (s->Input() == i)
                wanted.push_back(s->Stream());
        const int m = AOutput.MixMember(i);
        if (m > 0)
            wanted.push_back(AOutput.MixStreams[size_t(m)]);
        if (!FInputs[i]->SelectStreams(wanted, AError))
            return false;
    }
    return true;
}

int64_t TEncodeTask::ExpectedDurationUs(const TOutput& AOutput) const {
    const TParsedOutputOptions& o = AOutput.Options;
    int64_t total = -1;
    for (const TStreamEncoder* s : AOutput.Streams)
        if (FInputs[s->Input()]->DurationUs() > 0)
            total = std::max(total, FInputs[s->Input()]->DurationUs() - o.StartUs);
    if (o.DurationUs >= 0)
        total = total >= 0 ? std::min(total, o.DurationUs) : o.DurationUs;
    return std::max<int64_t>(total, 0);
}

// ---------------------------------------------------------------------------------------------

TTerminateInfo TEncodeTask::Run(TTaskControl& AControl, ITaskEvents& AEvents) {
    TTerminateInfo result;
    result.TaskIndex = FIndex;
    TOutput& out = *FOutput;
    out.Events = &AEvents;
    out.Started = out.LastProgress = TClock::now();
    if (out.Video)
        out.Video->Begin(AEvents, FIndex);
    QString failure;
    bool headerWritten = false;
    try {
        failure = Transcode(out, AControl, headerWritten);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    for (const auto& input : FInputs)
        input->End();

    if (headerWritten)
        out.Muxer->WriteTrailer();
    const QString closeFailure = out.Muxer->Finish();
    if (failure.isEmpty())
        failure = closeFailure;
    ReportProgress(out);

    result.Finished = failure.isEmpty();
    result.Exception = !failure.isEmpty();
    result.ExceptionMsg = failure;
    result.Notices = FNotices;
    return result;
}

QString TEncodeTask::Transcode(TOutput& AOutput, TTaskControl& AControl, bool& AHeaderWritten) {
    TOutput& out = AOutput;
    QString failure;
    AHeaderWritten = out.Muxer->WriteHeader(failure);

    const size_t count = FInputs.size();
    std::vector<bool> used(count, false);
    for (const TStreamEncoder* s : out.Streams)
        used[s->Input()] = true;
    for (int i : out.MixInputs)
        used[size_t(i)] = true;
    std::vector<bool> ended(count, false);
    std::vector<int64_t> nextUs(count, 0);
    int64_t picturesEndUs = 0; // the end of the last picture taken
    if (AHeaderWritten)
        for (size_t i = 0; i < count; ++i)
            if (used[i])
                FInputs[i]->Begin(AControl, out.Options.StartUs);

    auto wants = [&](int AInput) {
        for (const TStreamEncoder* s : out.Streams)
            if (s->Input() == AInput && !s->Finished())
                return true;
        return out.MixMember(AInput) >= 0 && !out.Audio->Finished();
    };
    auto take = [&](int AInput, const TInputFrame& AFrame) {
        nextUs[AInput] = std::max(nextUs[AInput], AFrame.TimeUs + AFrame.DurationUs);
        if (out.Video && out.Video->Takes(AInput, AFrame.Stream))
            picturesEndUs = std::max(picturesEndUs, AFrame.TimeUs + AFrame.DurationUs);
        const int member = out.MixMember(AInput);
        if (member >= 0 && AFrame.Stream == out.MixStreams[size_t(member)]) {
            if (!out.Audio->Finished()) {
                out.Mixer->Add(member, *AFrame.Frame, AFrame.TimeUs);
                PushMixed(out, false);
            }
        } else {
            for (TStreamEncoder* s : out.Streams)
                if (s->Takes(AInput, AFrame.Stream) && !s->Finished()) {
                    s->Push(AFrame);
                    break;
                }
        }
        out.EndFinishedStreams();
        if (out.PassedMark() || TClock::now() - out.LastProgress >= ProgressInterval)
            ReportProgress(out);
    };
    bool stopped = false;
    while (AHeaderWritten && failure.isEmpty() && !out.Muxer->Failed()) {
        if (!AControl.WaitWhilePaused()) {
            stopped = true;
            break;
        }
        // Read from the input that is furthest behind, so that inputs stay in step.
        int pick = -1;
        for (int i = 0; i < int(count); ++i)
            if (used[i] && !ended[i] && wants(i) && (pick < 0 || nextUs[i] < nextUs[pick]))
                pick = i;
        if (pick < 0)
            break;
        // A picture whose time has come is grabbed then, not once sound still on its way from
        // its device has caught up (the muxer puts them in order); but not far ahead of it.
        if (FInputs[pick]->NextDueUs() < 0) {
            int paced = -1;
            for (int i = 0; i < int(count); ++i)
                if (i != pick && used[i] && !ended[i] && wants(i) && FInputs[i]->NextDueUs() >= 0 &&
                    nextUs[i] - nextUs[pick] < MaxPictureLeadUs &&
                    (paced < 0 || FInputs[i]->NextDueUs() < FInputs[paced]->NextDueUs()))
                    paced = i;
            if (paced >= 0 && !FInputs[pick]->WaitReadable(AControl, FInputs[paced]->NextDueUs()))
                pick = paced;
        }
        TInputFrame frame;
        QString readError;
        TReadResult r = FInputs[pick]->Read(frame, readError);
        if (r == TReadResult::Stopped) {
            stopped = true;
            break;
        }
        const int member = out.Mixer ? out.MixMember(pick) : -1;
        if (r == TReadResult::Error) {
            // A mixed sound input that fails ends its own part; the others go on, unless it
            // brought the pictures too.
            bool alone = member >= 0 && !(out.Video && out.Video->Input() == pick);
            if (alone) {
                out.Mixer->EndInput(member);
                alone = !out.MixEnded();
            }
            if (!alone) {
                failure = readError;
                break;
            }
            FNotices << readError;
            r = TReadResult::End;
        }
        if (r == TReadResult::End) {
            ended[pick] = true;
            for (TStreamEncoder* s : out.Streams)
                if (s->Input() == pick && !(out.Mixer && s == out.Audio.get()))
                    s->SetFinished();
            if (member >= 0) {
                out.Mixer->EndInput(member);
                PushMixed(out, out.MixEnded());
                if (out.MixEnded())
                    out.Audio->SetFinished();
            }
            out.EndFinishedStreams();
            continue;
        }
        take(pick, frame);
    }
    // A stop ends the reads at once, while sound captured just before it may still be on its
    // way from the device. So the live inputs' frames up to where the furthest input had got
    // are taken too, and then their sound up to where the pictures end (a picture cannot be
    // cut, sound can), so that the sound neither ends short of the pictures nor runs on: a
    // monitor's sound, stamped when it will be heard, or a camera's late pictures leave the
    // sound further on than the pictures.
    // Not when paused: the sound of a pause is never kept.
    if (stopped && failure.isEmpty() && !out.Muxer->Failed() && !AControl.Paused()) {
        const auto deadline = TClock::now() + CapturedWait;
        for (const bool cutSound : {false, true}) {
            const int64_t untilUs = cutSound && picturesEndUs > 0
                                        ? picturesEndUs
                                        : *std::max_element(nextUs.begin(), nextUs.end());
            for (int i = 0; i < int(count); ++i) {
                TInputFrame frame;
                while (used[i] && !ended[i] && wants(i) && !out.Muxer->Failed() &&
                       FInputs[i]->ReadCaptured(frame, untilUs, cutSound, deadline) ==
                           TReadResult::Frame)
                    take(i, frame);
            }
        }
    }
    if (AHeaderWritten && !out.Muxer->ErrorCode()) {
        if (out.Mixer && !out.Audio->Finished() && !out.Muxer->Failed())
            PushMixed(out, true);
        for (TStreamEncoder* s : out.Streams)
            s->SetFinished();
        out.EndFinishedStreams();
    }
    return failure;
}

void TEncodeTask::PushMixed(TOutput& AOutput, bool AAll) {
    std::vector<TSoundMixer::TBlock> blocks;
    AOutput.Mixer->Take(blocks, AAll);
    for (const auto& block : blocks) {
        if (AOutput.Audio->Finished() || AOutput.Muxer->Failed())
            break;
        TInputFrame frame;
        frame.Stream = AOutput.Audio->Stream();
        frame.Frame = block.Frame.get();
        frame.TimeUs = block.TimeUs;
        frame.DurationUs = block.DurationUs;
        AOutput.Audio->Push(frame);
    }
}

void TEncodeTask::ReportProgress(TOutput& AOutput) {
    AOutput.LastProgress = TClock::now();
    TProgressInfo info;
    info.TaskIndex = FIndex;
    info.CurrentSize = AOutput.Muxer->Size();
    info.CurrentDuration = AOutput.Muxer->WrittenUs();
    info.TotalDuration = AOutput.TotalDurationUs;
    if (AOutput.Video) {
        info.FrameNumber = int32_t(AOutput.Video->Frames());
        info.Quality = AOutput.Video->Quality();
        const double seconds =
            std::chrono::duration<double>(AOutput.LastProgress - AOutput.Started).count();
        if (seconds > 0)
            info.FPS = int32_t(AOutput.Video->Frames() / seconds + 0.5);
    }
    if (info.CurrentDuration > 0)
        info.BitRate = int32_t(info.CurrentSize * 8 * 1000 / info.CurrentDuration);
    AOutput.Events->TaskProgress(info);
}
