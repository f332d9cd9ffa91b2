#pragma once

#include <optional>

// Which of the four commands a recording session accepts now; the toolbar's buttons and the
// tray's Resume, Pause and Stop items show them.
struct TRecordingCommands {
    bool Start = true;
    bool Resume = false;
    bool Pause = false;
    bool Stop = false;

    friend bool operator==(const TRecordingCommands&, const TRecordingCommands&) = default;
};

// Opening: a screen cast opens before the recording (the desktop may be asking the user); only
// Stop is accepted, and it withdraws the question.
enum class TRecordingPhase { Ready, Opening, Recording, Paused, Stopping, Ended };

// What entering a phase asks of the record border; empty means unchanged.
struct TBorderEffects {
    std::optional<int> BlinkIntervalMs;
    bool HideBorder = false;

    friend bool operator==(const TBorderEffects&, const TBorderEffects&) = default;
};

// The session's state machine: which commands a phase opens, and what it does to the border.
// A plain value; the recording session keeps one on the UI thread.
class TRecordingState {
public:
    // Moves to `phase` and returns its effects. Stopping closes only Stop; the others keep
    // what they had.
    TBorderEffects Enter(TRecordingPhase phase);

    TRecordingPhase Phase() const { return FPhase; }
    const TRecordingCommands& Commands() const { return FCommands; }

    // The border's effects of a phase, without entering it. Any thread.
    static TBorderEffects EffectsOf(TRecordingPhase phase);

private:
    TRecordingPhase FPhase = TRecordingPhase::Ready;
    TRecordingCommands FCommands;
};
