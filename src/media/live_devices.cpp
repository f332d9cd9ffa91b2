/*
 * Turns a capture input's name and options into a TLiveInput over one or two opened sources.
 * OpenLiveDeviceInput picks the parser by format; each parser rejects unsuitable options first,
 * then resolves names or numbers through the capture device list, and opens the sources last.
 * Failures return null with AError set, and sources opened up to then are released by their
 * owners. TPreparedSoundInputs is a separate path that connects sound ahead of such an open, using
 * the same default sample format.
 */
#include "media/live_devices.h"

#include "media/camera_source.h"
#include "media/live_input.h"
#include "media/live_object_registry.h"
#include "media/pulse_source.h"
#include "platform/capture_devices.h"

namespace {

const QLatin1String DshowFormat("dshow");
const QLatin1String GdiCaptureFormat("gdicapture");
const QLatin1String VideoPrefix("video=");
const QLatin1String AudioPrefix("audio=");
// Starts with the colon, so that cutting the name at its position drops the separator as well.
const QLatin1String AudioPart(":audio=");

// What a sound input records without -ar, -ac and -sample_fmt.
constexpr TPulseSource::TSpec DefaultSoundSpec{44100, 2, AV_SAMPLE_FMT_S16};

// Each option replaces its own field and leaves the others at the default: -ar 48000 alone gives
// 48000 Hz, 2 channels, s16.
TPulseSource::TSpec SoundSpec(const TParsedInputOptions& AOptions) {
    TPulseSource::TSpec spec = DefaultSoundSpec;
    if (AOptions.SampleRate > 0)
        spec.Rate = AOptions.SampleRate;
    if (AOptions.Channels > 0)
        spec.Channels = AOptions.Channels;
    if (AOptions.SampleFormat != AV_SAMPLE_FMT_NONE)
        spec.Format = AOptions.SampleFormat;
    return spec;
}

std::unique_ptr<TLiveSource> OpenCamera(const QString& AName, const TParsedInputOptions& AOptions,
                                        QString& AError) {
    TCaptureDevice device;
    if (!FindCaptureDevice(TDeviceKind::Video, AName, &device)) {
        AError = QStringLiteral("No camera is named \"%1\"").arg(AName);
        // The list is looked at again only to tell a misspelled name from a machine without
        // cameras.
        if (CaptureDevices().Devices(TDeviceKind::Video).isEmpty())
            AError += QStringLiteral(" (there is no camera)");
        return nullptr;
    }
    return TCameraSource::Open(device.Format, device.Url, AName, AOptions, AError);
}

std::unique_ptr<TLiveSource> OpenNamedSound(const QString& AName,
                                            const TParsedInputOptions& AOptions, QString& AError) {
    TCaptureDevice device;
    if (!FindCaptureDevice(TDeviceKind::Audio, AName, &device)) {
        AError = QStringLiteral("No sound input is named \"%1\"").arg(AName);
        if (CaptureDevices().Devices(TDeviceKind::Audio).isEmpty())
            AError += QStringLiteral(" (the sound server does not run or has no inputs)");
        return nullptr;
    }
    // The device list may hold inputs of other formats, and only a pulse one has a Url that
    // TPulseSource can open.
    if (device.Format != QLatin1String("pulse")) {
        AError = QStringLiteral("The sound input \"%1\" cannot be recorded (%2)")
                     .arg(AName, device.Format);
        return nullptr;
    }
    // No pause flag is passed: OpenDshow has already refused -pause_pointer.
    return TPulseSource::Open(device.Url, AName, SoundSpec(AOptions), nullptr, AError);
}

std::unique_ptr<TMediaInput> OpenDshow(const QString& AFileName,
                                       const TParsedInputOptions& AOptions, QString& AError) {
    if (!AOptions.InputType.isEmpty() || AOptions.PausePointer != 0) {
        AError = QStringLiteral("The dshow input takes neither -input_type nor -pause_pointer");
        return nullptr;
    }
    QString video, audio;
    bool hasVideo = false, hasAudio = false;
    if (AFileName.startsWith(VideoPrefix)) {
        hasVideo = true;
        video = AFileName.mid(VideoPrefix.size());
        // The first ":audio=" splits the name. For "video=Cam:audio=Mic", video holds
        // "Cam:audio=Mic" and at is 3, so audio becomes "Mic" and video is cut to "Cam". Audio is
        // taken before the truncation, which would remove it.
        const qsizetype at = video.indexOf(AudioPart);
        if (at >= 0) {
            hasAudio = true;
            audio = video.mid(at + AudioPart.size());
            video.truncate(at);
        }
    } else if (AFileName.startsWith(AudioPrefix)) {
        hasAudio = true;
        audio = AFileName.mid(AudioPrefix.size());
    } else {
        AError = QStringLiteral("The dshow input name \"%1\" is none of video=NAME, audio=NAME "
                                "and video=NAME:audio=NAME")
                     .arg(AFileName);
        return nullptr;
    }
    // The camera comes before the sound in this list. If the sound fails to open, returning
    // destroys the camera source already held here, so no half-opened input is left.
    std::vector<std::unique_ptr<TLiveSource>> sources;
    if (hasVideo) {
        auto camera = OpenCamera(video, AOptions, AError);
        if (!camera)
            return nullptr;
        sources.push_back(std::move(camera));
    }
    if (hasAudio) {
        auto sound = OpenNamedSound(audio, AOptions, AError);
        if (!sound)
            return nullptr;
        sources.push_back(std::move(sound));
    }
    return std::make_unique<TLiveInput>(AFileName, std::move(sources));
}

std::unique_ptr<TMediaInput> OpenGdiCapture(const QString& AFileName,
                                            const TParsedInputOptions& AOptions, QString& AError) {
    // Picture options are refused rather than ignored, so that a mistaken command line is
    // reported.
    if (!AOptions.InputType.isEmpty() || AOptions.Width > 0 || AOptions.FrameRate.num > 0 ||
        AOptions.PixelFormat != AV_PIX_FMT_NONE) {
        AError = QStringLiteral("The gdicapture input records sound only: it takes -ar, -ac, "
                                "-sample_fmt and -pause_pointer");
        return nullptr;
    }
    bool numbered = false;
    // numbered stays false when the prefix is missing, and toInt leaves it false when the rest is
    // no integer, so "audio=" and "audio=x" fail the check below. "audio=-1" passes it, "audio=-2"
    // does not.
    const int number =
        AFileName.startsWith(AudioPrefix) ? AFileName.mid(AudioPrefix.size()).toInt(&numbered) : 0;
    if (!numbered || number < -1) {
        AError = QStringLiteral("The gdicapture input name \"%1\" is not audio= followed by a "
                                "sound input number (-1 for the default)")
                     .arg(AFileName);
        return nullptr;
    }
    std::shared_ptr<TPauseFlagCell> pauseFlag;
    if (AOptions.PausePointer != 0) {
        // The flag is looked up by id while opening, so an unknown id fails here and not in the
        // middle of a recording. The shared pointer is then handed to the source.
        pauseFlag = TLiveObjectRegistry::Instance().Find<TPauseFlagCell>(AOptions.PausePointer);
        if (!pauseFlag) {
            AError = QStringLiteral("No pause flag has the id %1 (-pause_pointer)")
                         .arg(AOptions.PausePointer);
            return nullptr;
        }
    }
    QString sourceName, displayName;
    // sourceName stays empty for the default input; displayName only describes it.
    if (number < 0) {
        displayName = QStringLiteral("the default sound input");
    } else {
        const QList<TCaptureDevice> devices = CaptureDevices().Devices(TDeviceKind::Audio);
        // The number is a zero-based index into the whole audio list, entries of other formats
        // included: with two devices 0 and 1 are in range and 2 is refused. An entry that is not
        // pulse keeps its number but gets the same error. The range test must come first, as it
        // guards the indexing.
        if (number >= devices.size() || devices[number].Format != QLatin1String("pulse")) {
            AError = QStringLiteral("There is no sound input number %1").arg(number);
            return nullptr;
        }
        sourceName = devices[number].Url;
        displayName = devices[number].FriendlyName;
    }
    auto sound =
        TPulseSource::Open(sourceName, displayName, SoundSpec(AOptions), pauseFlag, AError);
    if (!sound)
        return nullptr;
    std::vector<std::unique_ptr<TLiveSource>> sources;
    sources.push_back(std::move(sound));
    return std::make_unique<TLiveInput>(AFileName, std::move(sources));
}

} // namespace

// Accepts exactly the formats that OpenLiveDeviceInput dispatches on; a new format has to be added
// to both.
bool IsLiveDeviceFormat(const QString& AFormat) {
    return AFormat == DshowFormat || AFormat == GdiCaptureFormat;
}

std::unique_ptr<TMediaInput> OpenLiveDeviceInput(const QString& AFileName,
                                                 const TParsedInputOptions& AOptions,
                                                 QString& AError) {
    if (AOptions.Format == DshowFormat)
        return OpenDshow(AFileName, AOptions, AError);
    if (AOptions.Format == GdiCaptureFormat)
        return OpenGdiCapture(AFileName, AOptions, AError);
    AError = QStringLiteral("\"%1\" is not a live capture input").arg(AOptions.Format);
    return nullptr;
}

// Preparing is best effort: an unknown name or a failed connection is dropped without a report,
// and nothing is added to FStreams.
void TPreparedSoundInputs::Add(const QString& ADevice) {
    QString source; // the default source
    if (!ADevice.isEmpty()) {
        TCaptureDevice device;
        if (!FindCaptureDevice(TDeviceKind::Audio, ADevice, &device) ||
            device.Format != QLatin1String("pulse"))
            return; // the input's open says why
        source = device.Url;
    }
    // Only non-null streams are stored, which lets WaitRecording dereference each one unchecked.
    if (auto stream = TPulseSource::Prepare(source, DefaultSoundSpec))
        FStreams.push_back(std::move(stream));
}

void TPreparedSoundInputs::WaitRecording(std::chrono::milliseconds ATimeout) const {
    // One deadline is shared by all the streams, so the waits do not add up. With 500 ms, a first
    // stream that takes 300 ms leaves about 200 ms for the second. Once the deadline has passed,
    // the remainder is negative and is raised to 0, so later streams are still visited but with no
    // time to wait.
    const auto deadline = std::chrono::steady_clock::now() + ATimeout;
    for (const auto& stream : FStreams)
        TPulseSource::WaitRecording(*stream,
                                    std::max(std::chrono::milliseconds(0),
                                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 deadline - std::chrono::steady_clock::now())));
}
