/*
 * Turns a toolbar phase into button states, which it keeps, and side effects, which it returns for
 * the caller to apply.
 */
#include "control/tool_bar_state.h"

namespace {
constexpr int kRecordingBlinkMs = 500;
constexpr int kPausedBlinkMs = 2000;
} // namespace

TToolBarEffects TToolBarState::Enter(TToolBarPhase phase) {
    FPhase = phase;
    TToolBarEffects effects;
    switch (phase) {
    case TToolBarPhase::Ready:
        FButtons = {true, false, false, false};
        break;
    case TToolBarPhase::Recording:
        FButtons = {false, false, true, true};
        effects.BlinkIntervalMs = kRecordingBlinkMs;
        effects.PauseFlag = 0;
        break;
    case TToolBarPhase::Paused:
        FButtons = {false, true, false, true};
        effects.BlinkIntervalMs = kPausedBlinkMs;
        effects.PauseFlag = 1;
        break;
    // Pause or Resume stays as the phase before left it, and the empty effects leave blinking and
    // the pause flag alone.
    case TToolBarPhase::Stopping:
        FButtons.Stop = false;
        break;
    case TToolBarPhase::Ended:
        FButtons = {true, false, false, false};
        effects.HideBorder = true;
        break;
    }
    return effects;
}
