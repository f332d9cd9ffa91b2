#pragma once

#include "media/media_input.h"
#include "media/option_parser.h"
#include "media/pulse_source.h"

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

// The live capture inputs of the encoder:
// - "dshow": cameras and named sound inputs by the names the device lists show
//   ("video=NAME", "audio=NAME", "video=NAME:audio=NAME"; the last gives one input with a
//   picture and a sound stream from the two devices). Cameras are V4L2 nodes or a configured
//   test graph, sound inputs PulseAudio sources.
// - "gdicapture": sound only, "audio=-1" the default sound input, "audio=N" the N-th of the
//   sound input list; -ar, -ac, -sample_fmt choose the samples (44100 Hz, 2 channels, s16 by
//   default), -pause_pointer ID names a TPauseFlag: while it is non-zero the captured sound
//   is replaced by silence (and while the task is paused nothing is recorded at all).

// True for the formats above.
bool IsLiveDeviceFormat(const QString& AFormat);

// Owner thread. Opens the devices that AFileName names; null with AError (naming the device)
// when one cannot be found or opened.
std::unique_ptr<TMediaInput>
OpenLiveDeviceInput(const QString& AFileName, const TParsedInputOptions& AOptions, QString& AError);

// Sound inputs connected ahead of their inputs' open (TPulseSource::Prepare): a recording that
// starts with its first picture prepares them before it, so that their sound runs by then.
// Needs no FFmpeg.
class TPreparedSoundInputs {
public:
    // ADevice: a sound input's name, as dshow's "audio=NAME" takes it, or empty for the default
    // input (gdicapture's "audio=-1"); in the format those record without -ar, -ac and
    // -sample_fmt. Nothing is prepared for a name that no input has.
    void Add(const QString& ADevice);
    // Waits until each records or has failed, for at most ATimeout in all.
    void WaitRecording(std::chrono::milliseconds ATimeout) const;

private:
    std::vector<std::shared_ptr<TPulseSource::TPrepared>> FStreams;
};
