/*
 * Holds one process-wide shell pointer without owning it; null until set.
 */
#include "setup/launch_shell.h"

namespace {
ILaunchShell* g_shell = nullptr;
} // namespace

ILaunchShell* LaunchShell() {
    return g_shell;
}

void SetLaunchShell(ILaunchShell* shell) {
    g_shell = shell;
}
