#pragma once

#include <optional>

// Enabled state of the toolbar's four buttons; the tray items Resume, Pause and Stop follow
// the last three.
struct TToolBarButtons {
    bool Start = true;
    bool Resume = false;
    bool Pause = false;
    bool Stop = false;

    friend bool operator==(const TToolBarButtons&, const TToolBarButtons&) = default;
};

enum class TToolBarPhase { Ready, Recording, Paused, Stopping, Ended };

// What entering a phase asks of the other parts beside the buttons; empty means unchanged.
struct TToolBarEffects {
    std::optional<int> BlinkIntervalMs; // record border's blink interval
    std::optional<int> PauseFlag;       // 1 while paused: the audio input discards sound
    bool HideBorder = false;

    friend bool operator==(const TToolBarEffects&, const TToolBarEffects&) = default;
};

// The toolbar's state machine: which buttons a phase enables, and what else it changes.
// A plain value; the toolbar keeps one on the UI thread.
class TToolBarState {
public:
    // Moves to `phase` and returns its effects. Stopping disables only Stop; the others keep
    // what they had.
    TToolBarEffects Enter(TToolBarPhase phase);

    TToolBarPhase Phase() const { return FPhase; }
    const TToolBarButtons& Buttons() const { return FButtons; }

private:
    TToolBarPhase FPhase = TToolBarPhase::Ready;
    TToolBarButtons FButtons;
};
