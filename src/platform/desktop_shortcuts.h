#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One action of the program that the desktop may bind to a key of the user's choice.
struct TDesktopShortcut {
    QString Id;           // stable: the desktop keeps the user's key under it
    QString Description;  // shown in the desktop's shortcut settings
    QString PreferredKey; // a suggestion in the desktop's trigger syntax ("F1"); may be empty
};

// Keys the desktop itself binds to named actions of the program (Wayland's GlobalShortcuts
// portal): the program offers its actions, the desktop (and the user, in its settings or in
// a dialog) chooses the keys, and a press anywhere reaches the program as the action's id.
// Created, used and answered on the UI thread, whose event loop carries the answers.
class IDesktopShortcuts {
public:
    virtual ~IDesktopShortcuts() = default;
    // Offers the actions; the desktop may ask the user first. Nothing happens when it refuses.
    virtual void Bind(const std::vector<TDesktopShortcut>& shortcuts) = 0;
    // Where presses go (none while empty).
    virtual void SetActivatedHandler(std::function<void(const QString& id)> handler) = 0;
};

using TDesktopShortcutsFactory = std::function<std::unique_ptr<IDesktopShortcuts>()>;

// The desktop's shortcuts where the session offers them (a Wayland session whose portal has
// the GlobalShortcuts interface); nullptr everywhere else. UI thread.
std::unique_ptr<IDesktopShortcuts> CreateDesktopShortcuts();
