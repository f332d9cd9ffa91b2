#pragma once

#include <QList>
#include <QString>
#include <pulse/pulseaudio.h>

// A short-lived, blocking connection to the PulseAudio server (PipeWire answers the same
// protocol). Never autospawns a server; every wait is bounded. One thread at a time.
class PulseClient {
public:
    struct TSource {
        uint32_t Index = 0;
        QString Name;
        QString Description;
        uint8_t Channels = 0;
        bool Muted = false;
        pa_volume_t MaxVolume = 0; // the loudest channel
    };

    explicit PulseClient(int timeoutMs = 2000);
    ~PulseClient();
    PulseClient(const PulseClient&) = delete;
    PulseClient& operator=(const PulseClient&) = delete;

    bool Connected() const { return FReady; }
    // Sources in server index order; empty when not connected.
    QList<TSource> Sources();
    // Name of the default source; empty when unknown.
    QString DefaultSourceName();
    bool SetSourceVolume(uint32_t index, uint8_t channels, pa_volume_t volume);
    bool SetSourceMute(uint32_t index, bool mute);

private:
    bool Step();
    // Runs the loop until the operation is done or the deadline passes.
    bool Wait(pa_operation* op);

    pa_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    bool FReady = false;
    int FTimeoutMs;
};
