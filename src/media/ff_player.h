#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TFFPlayerDecoder;
class TFFPlayerOutput;

// The play states OnState reports.
enum class TPlayState { Play, Pause, Resume, Step, Stop, End };

// Plays the sound of a file (an audio file, or the sound track of a video file) through the
// PulseAudio server; pictures are never shown. Decoding and output run on a thread of the
// player's own. The position it reports is what the listener hears: the time decoded so far
// less what the sound server still holds. Without a sound server a file still opens and its
// position runs on a clock (sound off); OnSoundOff says so once in the player's life.
//
// Events are raised on the Qt main thread; a file's pending events are dropped when another
// file opens or the player goes.
//
// Threads: every method is for the owner (UI) thread unless it says otherwise.
class TFFPlayer {
public:
    // Seek flags.
    static constexpr int SeekBackward = 1;
    static constexpr int SeekAnyFrame = 4;
    // How often OnPosition comes while playing.
    static constexpr int PositionIntervalMs = 100;

    TFFPlayer();
    // Stops playback and closes the file; no event is raised afterwards.
    ~TFFPlayer();
    TFFPlayer(const TFFPlayer&) = delete;
    TFFPlayer& operator=(const TFFPlayer&) = delete;

    // True after a successful LoadAVLib.
    bool AVLibLoaded() const { return FLoaded; }
    // The FFmpeg libraries are linked into the program, so APath is not used; this checks that
    // they can decode sound at all. ALoadSoundOutput is accepted for the callers' sake: the
    // sound output is set up per file, and its absence only turns the sound off.
    bool LoadAVLib(const QString& APath, bool ALoadSoundOutput = true);

    // Sound only: DisableVideo and DisableDisplay must stay true (pictures are not supported).
    bool DisableAudio = false;
    bool DisableVideo = true;
    bool DisableDisplay = true;
    QString AudioDriver; // empty: the default sound server
    QString VideoDriver; // not used

    // Opens a file and starts playing it unless APaused. AScreenHandle names the window that
    // would show pictures; there are none, so it is not used. False with LastErrMsg.
    bool Open(const QString& AFileName, uintptr_t AScreenHandle = 0, bool APaused = false);
    // Ends playback; the file stays open at its position. AWaitForStop: returns once the
    // output is silent (it is at once either way).
    void Stop(bool AWaitForStop);
    void Pause();
    void Resume();
    void TogglePause();
    // Moves to APositionUs (microseconds from the start). AFlags: SeekBackward, SeekAnyFrame.
    void Seek(int64_t APositionUs, int AFlags = 0, bool AWaitForSeek = false);
    // Any thread. The position heard now, microseconds.
    int64_t CurrentPTS() const { return FPosition.load(); }
    // The file's duration in microseconds; 0 when unknown or no file is open.
    int64_t Duration() const { return FDuration; }
    TPlayState State() const { return FState; }
    // Any thread. True while a file is open and its sound goes to the sound server.
    bool SoundOn() const { return FSoundOn.load(); }
    QString LastErrMsg() const { return FLastErrMsg; }

    // Events, on the main thread.
    // The file has opened: its duration in microseconds, its picture size (0 for sound
    // files) and the screen size (0: nothing is shown).
    std::function<void(TFFPlayer& Sender, int64_t ADuration, int AFrameWidth, int AFrameHeight,
                       int AScreenWidth, int AScreenHeight)>
        OnFileOpen;
    std::function<void(TFFPlayer& Sender, int64_t APosition)> OnPosition;
    std::function<void(TFFPlayer& Sender, TPlayState AState)> OnState;
    // No sound can be played (no server, or it went away); once per player.
    std::function<void(TFFPlayer& Sender, const QString& AReason)> OnSoundOff;

private:
    // UI thread.
    void SetPlaying(bool APlaying, TPlayState AState);
    struct TShared;
    void Close();
    void Run(std::shared_ptr<TShared> AShared);
    void SetState(TPlayState AState);
    void Post(std::function<void()> ACall);
    void SoundOff(const QString& AReason);

    bool FLoaded = false;
    QString FLastErrMsg;
    int64_t FDuration = 0;
    TPlayState FState = TPlayState::Stop;
    std::atomic<int64_t> FPosition{0};
    std::atomic<bool> FSoundOn{false};
    bool FSoundOffSaid = false;

    // Set up by Open, handed to the thread.
    std::unique_ptr<TFFPlayerDecoder> FDecoder;
    std::unique_ptr<TFFPlayerOutput> FOutput;
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};
