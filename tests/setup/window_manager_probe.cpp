// Picks the title bar of a window that a running window manager decorates, on the display
// named by DISPLAY. Exit status 0 when the picked window is the client inside the frame.
#include "foreign_window.h"
#include "options/options.h"
#include "options/runtime_values.h"
#include "options/settings_store.h"
#include "platform/window_queries.h"
#include "setup/area_frame.h"
#include "setup/area_selection_tool.h"
#include "setup/area_tools.h"
#include "setup/fm_select_area.h"
#include "setup/window_picker.h"
#include "widgets/message_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <thread>

namespace {
// Runs the event loop between tries, so that a condition which depends on Qt events can become
// true. The condition is tested before the clock, so one that already holds succeeds even with a
// timeout of 0.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Nobody is there to press a button: each message is answered with Ok, and its text goes to
    // the error output, which the test prints on failure.
    SetMessageSinkForTesting([](const TMessageBoxCall& call) {
        std::fprintf(stderr, "message: %s\n", qPrintable(call.Text));
        return QMessageBox::Ok;
    });
    QTemporaryDir config;
    // Set before the settings store is built, which takes this name.
    Runtime().SettingsFileName = config.filePath(QStringLiteral("Marowen60.ini"));
    TAreaSelectionTool selection(nullptr);
    TAreaFrame frame;
    TSettingsStore settings(Options(), Runtime().SettingsFileName);
    TWindowPicker picker(settings, frame, nullptr);
    TFmSelectArea overlay;
    selection.Join(frame, overlay);

    TForeignWindow client({300, 200, 400, 300}, 0xd0d0d0, true);
    if (!client.IsOpen())
        return 2;
    client.Show();
    auto windows = CreateWindowQueries();
    if (!windows)
        return 2;
    // Managed: moved into a frame, whose title bar lies above the client.
    TScreenRect rect;
    // The order of the operands matters: WindowRect fills rect, and the later ones compute their
    // points from it. A client at 300,200 that is 400 wide gives the point 500,194. A window there
    // that is neither the client nor the root must be the frame.
    const bool framed = WaitFor(
        [&] {
            // The point above the client lies on the frame's decoration, not on the client.
            return client.IsManaged() && windows->WindowRect(client.Handle(), rect) &&
                   client.DeepestWindowAt(rect.Left + rect.Width / 2, rect.Top - 6) !=
                       client.Handle() &&
                   client.DeepestWindowAt(rect.Left + rect.Width / 2, rect.Top - 6) !=
                       client.Root() &&
                   windows->WindowAtPoint(rect.Left + 5, rect.Top + 5) == client.Handle();
        },
        10000);
    if (!framed) {
        std::fprintf(stderr, "the window manager did not frame the window\n");
        return 3;
    }
    QThread::msleep(300);
    // The same point that the wait found on the decoration. The pointer is moved there before
    // picking starts, so the driver only has to click.
    const int x = rect.Left + rect.Width / 2, y = rect.Top - 6;
    Xdo({"mousemove", std::to_string(x), std::to_string(y)});
    std::thread driver;
    // The click is sent only once picking has started, and from a thread of its own, so that this
    // handler returns without waiting for it.
    QObject::connect(&picker, &TWindowPicker::PickingStarted, [&] {
        driver = std::thread([] { Xdo({"click", "1"}); });
    });
    const auto picked = picker.RunWindowPicking(nullptr);
    // Without PickingStarted there is no thread to join; one that did start must be joined, or its
    // destructor would end the program.
    if (driver.joinable())
        driver.join();
    std::printf("client %lld picked %lld at %d,%d\n", (long long)client.Handle(),
                picked ? (long long)*picked : -1LL, x, y);
    // The right handle alone is not enough: the client must also have received no click.
    const bool ok = picked && *picked == client.Handle() && client.ClicksReceived() == 0;
    return ok ? 0 : 1;
}
