/*
 * Plays one opened file's sound on a thread of its own, while the owner's calls only leave
 * requests. Open builds the decoder, the output and the TShared block, then starts Run. Pause,
 * Resume, Stop and Seek change TShared under its mutex and wake Run, which takes the requests at
 * the top of its next pass. Run feeds decoded blocks to the output or, without one, follows the
 * steady clock, and sends positions and states back through the main thread queue. Close must join
 * Run before the decoder and output go, because Run uses both without owning them.
 */
#include "media/ff_player.h"

#include "media/ff_player_decoder.h"
#include "media/ff_player_output.h"
#include "media/main_thread_queue.h"

#include <algorithm>
#include <chrono>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

int64_t Us(TClock::duration ADuration) {
    return std::chrono::duration_cast<std::chrono::microseconds>(ADuration).count();
}

// Without sound the decoder keeps this far ahead of the clock.
constexpr int64_t ClockLeadUs = 200000;

} // namespace

// What the owner and the player's thread share. Events posted to the main thread run only
// while Alive holds and, where they carry one, while no later command has come (Serial).
struct TFFPlayer::TShared {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Quit = false;
    bool Playing = false;
    bool SeekPending = false;
    int64_t SeekTo = 0;
    bool SeekAny = false;
    // Raised by SetPlaying and Seek. Run copies it on each pass and stamps its events with the
    // copy, so a position worked out before a seek is dropped if it arrives after it.
    uint64_t Serial = 0;
    // Atomic because Post's wrapper reads it without the mutex. Queued calls hold the TShared by
    // shared_ptr, so the flag can still be read after the player itself is gone.
    std::atomic<bool> Alive{true};
};

TFFPlayer::TFFPlayer() = default;

TFFPlayer::~TFFPlayer() {
    Close();
}

bool TFFPlayer::LoadAVLib(const QString& /*APath*/, bool /*ALoadSoundOutput*/) {
    FLastErrMsg.clear();
    if (!avcodec_find_decoder(AV_CODEC_ID_PCM_S16LE)) {
        FLastErrMsg = QStringLiteral("The FFmpeg libraries cannot decode sound");
        return false;
    }
    FLoaded = true;
    return true;
}

// Needs FShared, so Open creates that before anything is posted. Each Open makes a new TShared,
// which keeps events left over from the previous file dead.
void TFFPlayer::Post(std::function<void()> ACall) {
    std::shared_ptr<TShared> shared = FShared;
    TMainThreadQueue::Post([shared, ACall = std::move(ACall)] {
        if (shared->Alive)
            ACall();
    });
}

// FState changes at once but OnState comes later; the state is captured because FState may have
// moved on by then.
void TFFPlayer::SetState(TPlayState AState) {
    FState = AState;
    Post([this, AState] {
        if (OnState)
            OnState(*this, AState);
    });
}

// Neither Open nor Close clears FSoundOffSaid, so the loss of sound is reported once even over
// several files.
void TFFPlayer::SoundOff(const QString& AReason) {
    FSoundOn = false;
    if (FSoundOffSaid)
        return;
    FSoundOffSaid = true;
    Post([this, AReason] {
        if (OnSoundOff)
            OnSoundOff(*this, AReason);
    });
}

void TFFPlayer::Close() {
    if (FThread.joinable()) {
        {
            std::lock_guard lock(FShared->Mutex);
            FShared->Quit = true;
        }
        FShared->Alive = false;
        FShared->Changed.notify_all();
        // With sound, Run waits inside the output's Step and not on Changed, so notifying alone
        // would not wake it.
        if (FOutput)
            FOutput->Wakeup();
        FThread.join();
    }
    if (FShared)
        FShared->Alive = false;
    FOutput.reset();
    FDecoder.reset();
    FSoundOn = false;
    FDuration = 0;
    FPosition = 0;
    FState = TPlayState::Stop;
}

// The previous file is closed first, so a failed open leaves the player closed. A missing sound
// output is no failure: the file then plays silently by the clock.
bool TFFPlayer::Open(const QString& AFileName, uintptr_t /*AScreenHandle*/, bool APaused) {
    Close();
    FLastErrMsg.clear();
    QString error;
    std::unique_ptr<TFFPlayerDecoder> decoder = TFFPlayerDecoder::Open(AFileName, error);
    if (!decoder) {
        FLastErrMsg = error;
        return false;
    }
    FDecoder = std::move(decoder);
    FShared = std::make_shared<TShared>();
    if (!DisableAudio) {
        FOutput = TFFPlayerOutput::Open(FDecoder->Rate(), FDecoder->Channels(), error);
        if (FOutput)
            FSoundOn = true;
        else
            SoundOff(QStringLiteral("No sound can be played: %1").arg(error));
    }
    FDuration = FDecoder->Duration();
    FPosition = 0;
    // No lock is needed yet, as the thread that shares this starts further down.
    FShared->Playing = !APaused;
    const int width = FDecoder->FrameWidth();
    const int height = FDecoder->FrameHeight();
    const int64_t duration = FDuration;
    Post([this, duration, width, height] {
        if (OnFileOpen)
            OnFileOpen(*this, duration, width, height, 0, 0);
    });
    FState = APaused ? TPlayState::Pause : TPlayState::Play;
    if (!APaused)
        SetState(TPlayState::Play);
    FThread = std::thread(&TFFPlayer::Run, this, FShared);
    return true;
}

// The thread, decoder and position stay, so Resume goes on from the same place; Run sees no
// difference between this and Pause.
void TFFPlayer::Stop(bool /*AWaitForStop*/) {
    if (!FShared || !FThread.joinable())
        return;
    SetPlaying(false, TPlayState::Stop);
}

void TFFPlayer::Pause() {
    if (!FThread.joinable() || (FState != TPlayState::Play && FState != TPlayState::Resume))
        return;
    SetPlaying(false, TPlayState::Pause);
}

// Also accepted after Stop and End. After End without a Seek there is nothing left to decode, so
// Run soon reports End again.
void TFFPlayer::Resume() {
    if (!FThread.joinable() || FState == TPlayState::Play || FState == TPlayState::Resume)
        return;
    SetPlaying(true, TPlayState::Resume);
}

// Tells the playing thread to play or hold, wakes it, and reports the new state.
void TFFPlayer::SetPlaying(bool APlaying, TPlayState AState) {
    {
        std::lock_guard lock(FShared->Mutex);
        FShared->Playing = APlaying;
        ++FShared->Serial;
    }
    FShared->Changed.notify_all();
    if (FOutput)
        FOutput->Wakeup();
    SetState(AState);
}

void TFFPlayer::TogglePause() {
    if (FState == TPlayState::Play || FState == TPlayState::Resume)
        Pause();
    else
        Resume();
}

// The target is held within the file: with a duration of 60000000, 75000000 becomes 60000000 and
// -5 becomes 0. A duration of 0 sets no upper limit. FPosition shows the target before the decoder
// has moved.
void TFFPlayer::Seek(int64_t APositionUs, int AFlags, bool AWaitForSeek) {
    if (!FThread.joinable())
        return;
    int64_t target = std::max<int64_t>(0, APositionUs);
    if (FDuration > 0)
        target = std::min(target, FDuration);
    std::unique_lock lock(FShared->Mutex);
    FShared->SeekPending = true;
    FShared->SeekTo = target;
    FShared->SeekAny = (AFlags & SeekAnyFrame) != 0;
    ++FShared->Serial;
    FPosition = target;
    FShared->Changed.notify_all();
    if (FOutput)
        FOutput->Wakeup();
    // The wait releases the mutex so that Run can take the request. It gives up after two seconds,
    // and the caller is not told which happened.
    if (AWaitForSeek)
        FShared->Changed.wait_for(lock, 2s, [this] { return !FShared->SeekPending; });
}

void TFFPlayer::Run(std::shared_ptr<TShared> AShared) {
    TShared& s = *AShared;
    TFFPlayerDecoder& decoder = *FDecoder;
    TFFPlayerOutput* output = FOutput.get();
    const size_t frameBytes = decoder.FrameBytes();
    const int rate = decoder.Rate();

    bool playing = false;
    // Position of the sound now being heard, in microseconds; it trails writtenEnd by what the
    // output still holds.
    int64_t heard = 0;
    int64_t writtenEnd = 0; // time just after the last sample written (or, silent, decoded)
    int64_t runStart = 0;   // where the current run of playing began
    bool ended = false;     // the decoder has delivered everything
    TClock::time_point endedAt{};
    int64_t endedLatency = 0;
    // Media time by the clock is clockBasePos plus the time since clockBase, so the two must be
    // reset together.
    TClock::time_point clockBase = TClock::now();
    int64_t clockBasePos = 0;
    TClock::time_point lastReport{};
    std::vector<uint8_t> block;
    size_t blockOffset = 0;
    int64_t blockStart = 0;

    // A seek that has not been taken yet has already set the position.
    auto publish = [&](int64_t APosition) {
        std::lock_guard lock(s.Mutex);
        if (!s.SeekPending)
            FPosition = APosition;
    };
    // The mutex is released before ACall, since a handler may call Seek or Pause, which lock it
    // again.
    auto post = [this, AShared](uint64_t ASerial, std::function<void()> ACall) {
        TMainThreadQueue::Post([AShared, ASerial, ACall = std::move(ACall)] {
            if (!AShared->Alive)
                return;
            {
                std::lock_guard lock(AShared->Mutex);
                if (AShared->Serial != ASerial)
                    return;
            }
            ACall();
        });
    };

    for (;;) {
        bool seek = false;
        int64_t seekTo = 0;
        bool seekAny = false;
        bool wantPlaying;
        uint64_t serial;
        {
            // Flags and serial are copied under one lock so that they belong together; decoding
            // then runs without holding up the owner.
            std::lock_guard lock(s.Mutex);
            if (s.Quit)
                break;
            if (s.SeekPending) {
                seek = true;
                seekTo = s.SeekTo;
                seekAny = s.SeekAny;
            }
            wantPlaying = s.Playing;
            serial = s.Serial;
        }
        if (seek) {
            decoder.Seek(seekTo, seekAny);
            block.clear();
            blockOffset = 0;
            ended = false;
            if (output)
                output->Flush();
            heard = writtenEnd = runStart = clockBasePos = seekTo;
            clockBase = TClock::now();
            lastReport = {}; // the new position is reported at once
            FPosition = seekTo;
            {
                std::lock_guard lock(s.Mutex);
                s.SeekPending = false;
            }
            s.Changed.notify_all();
        }
        if (wantPlaying != playing) {
            playing = wantPlaying;
            if (output)
                output->Cork(!playing);
            if (playing) {
                // Restarting the clock from heard leaves the pause out: held at 3000000 for ten
                // seconds, it continues from 3000000 and not 13000000.
                runStart = clockBasePos = heard;
                clockBase = TClock::now();
                lastReport = {};
                // The time spent paused must not count as sound played out. With writtenEnd
                // 10000000 and heard 9800000, 200000 are still to be waited for.
                if (ended && output) {
                    endedAt = TClock::now();
                    endedLatency = std::max<int64_t>(0, writtenEnd - heard);
                }
            } else {
                publish(heard);
            }
        }

        if (output) {
            if (!output->Step(playing ? 10000 : 100000)) {
                const QString reason = output->Reason();
                // Only the local pointer is dropped; FOutput lives until Close because the owner
                // may still call its Wakeup. Playing goes on by the clock from the last heard
                // position.
                output = nullptr;
                clockBasePos = heard;
                clockBase = TClock::now();
                TMainThreadQueue::Post([this, AShared, reason] {
                    if (AShared->Alive)
                        SoundOff(QStringLiteral("The sound server has gone away%1").arg(reason));
                });
            }
        } else {
            std::unique_lock lock(s.Mutex);
            s.Changed.wait_for(lock, playing ? 10ms : 100ms,
                               [&] { return s.Quit || s.SeekPending || s.Playing != playing; });
        }
        if (!playing)
            continue;

        const TClock::time_point now = TClock::now();
        bool atEnd = false;
        if (output) {
            size_t writable = output->Writable();
            while (writable >= frameBytes && !ended) {
                if (blockOffset >= block.size()) {
                    blockOffset = 0;
                    if (!decoder.Next(block, blockStart)) {
                        block.clear();
                        ended = true;
                        endedAt = now;
                        endedLatency = std::max<int64_t>(0, output->LatencyUs());
                        output->Trigger();
                        break;
                    }
                }
                // Whole frames only: with 4-byte frames, 1003 writable bytes give 1000. The rest
                // of the block waits for the next pass.
                size_t n = std::min(writable, block.size() - blockOffset);
                n -= n % frameBytes;
                if (!n || !output->Write(block.data() + blockOffset, n))
                    break;
                blockOffset += n;
                writable -= n;
                // Counted from the block's own start, so rounding does not add up: at 48000 Hz,
                // 4800 frames into a block starting at 2000000 give 2100000.
                writtenEnd = blockStart + int64_t(blockOffset / frameBytes) * 1000000 / rate;
            }
            // Sound is never heard faster than in real time: this bounds the position while
            // the server's timing is not yet up to date after a seek.
            const int64_t ceiling = std::min(writtenEnd, clockBasePos + Us(now - clockBase));
            // With writtenEnd 5000000, latency 300000 and the clock at 4650000, the raw 4700000 is
            // cut to 4650000. The inner max keeps the upper bound from falling below runStart,
            // which std::clamp requires.
            heard =
                std::clamp(writtenEnd - output->LatencyUs(), runStart, std::max(runStart, ceiling));
            // The decoder runs dry before the listener hears the end. A latency of 200000 puts the
            // end 230 ms after endedAt.
            atEnd = ended && now - endedAt >= std::chrono::microseconds(endedLatency) + 30ms;
        } else {
            const int64_t clock = clockBasePos + Us(now - clockBase);
            // Decoded sound is discarded here; decoding serves to find where the file ends. At
            // clock 1000000 it goes on until writtenEnd reaches 1200000.
            while (!ended && writtenEnd < clock + ClockLeadUs) {
                if (!decoder.Next(block, blockStart)) {
                    ended = true;
                    break;
                }
                writtenEnd = blockStart + int64_t(block.size() / frameBytes) * 1000000 / rate;
            }
            heard = std::min(clock, writtenEnd);
            atEnd = ended && clock >= writtenEnd;
        }
        if (atEnd)
            heard = std::max(heard, writtenEnd);
        publish(heard);

        // The end is reported even within the interval, so the last position is not lost.
        if (atEnd || now - lastReport >= std::chrono::milliseconds(PositionIntervalMs)) {
            lastReport = now;
            const int64_t position = heard;
            post(serial, [this, position] {
                if (OnPosition)
                    OnPosition(*this, position);
            });
        }
        if (atEnd) {
            playing = false;
            if (output)
                output->Cork(true);
            {
                std::lock_guard lock(s.Mutex);
                // A command that came during this pass wins: if Seek has raised the serial,
                // Playing stays set and the next pass starts playing again. The End event below is
                // dropped by the same test.
                if (s.Serial == serial)
                    s.Playing = false;
            }
            post(serial, [this] {
                FState = TPlayState::End;
                if (OnState)
                    OnState(*this, TPlayState::End);
            });
        }
    }
}
