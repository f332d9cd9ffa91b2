/*
 * Maps a recording phase to the commands it accepts and to what it asks of the record border.
 * Enter stores the phase, updates the commands and returns what EffectsOf derives from the phase
 * alone.
 */
#include "control/recording_state.h"

namespace {
constexpr int kRecordingBlinkMs = 500;
constexpr int kPausedBlinkMs = 2000;
} // namespace

TBorderEffects TRecordingState::EffectsOf(TRecordingPhase phase) {
    TBorderEffects effects;
    switch (phase) {
    case TRecordingPhase::Recording:
        effects.BlinkIntervalMs = kRecordingBlinkMs;
        break;
    case TRecordingPhase::Paused:
        effects.BlinkIntervalMs = kPausedBlinkMs;
        break;
    case TRecordingPhase::Ended:
        effects.HideBorder = true;
        break;
    // No interval is set here, so the border keeps its present blink.
    case TRecordingPhase::Ready:
    case TRecordingPhase::Opening:
    case TRecordingPhase::Stopping:
        break;
    }
    return effects;
}

TBorderEffects TRecordingState::Enter(TRecordingPhase phase) {
    FPhase = phase;
    switch (phase) {
    case TRecordingPhase::Ready:
    case TRecordingPhase::Ended:
        FCommands = {true, false, false, false};
        break;
    case TRecordingPhase::Opening:
        FCommands = {false, false, false, true};
        break;
    case TRecordingPhase::Recording:
        FCommands = {false, false, true, true};
        break;
    case TRecordingPhase::Paused:
        FCommands = {false, true, false, true};
        break;
    // The outcome depends on the phase before: coming from Recording, Pause stays true; coming
    // from Paused, Resume does.
    case TRecordingPhase::Stopping:
        FCommands.Stop = false;
        break;
    }
    return EffectsOf(phase);
}
