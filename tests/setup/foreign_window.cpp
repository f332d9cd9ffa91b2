/*
 * Plays another program for the display tests, with plain Xlib windows and pointer grabs on
 * connections apart from Qt's, and works the real pointer by running xdotool. A window is made
 * hidden, gets its children and its window manager mark, and is then shown. Xlib buffers requests,
 * so the calls that build, show or grab end with XSync and the server has acted before the test
 * goes on. A failed connection leaves FDisplay null; test IsOpen before using the other methods of
 * the window.
 */
#include "foreign_window.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Last: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

TForeignWindow::TForeignWindow(const QRect& g, unsigned long rgb, bool managed) {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay)
        return;
    XSetWindowAttributes attributes{};
    // With override_redirect set, a window manager leaves the window alone, so it keeps exactly
    // the given position and has no frame.
    attributes.override_redirect = managed ? False : True;
    attributes.background_pixel = rgb;
    // Presses and releases are both selected, so one click adds 2 to ClicksReceived.
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    FWindow =
        XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), g.x(), g.y(), unsigned(g.width()),
                      unsigned(g.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XStoreName(FDisplay, FWindow, "foreign test window");
    XSync(FDisplay, False);
}

TForeignWindow::~TForeignWindow() {
    if (!FDisplay)
        return;
    XDestroyWindow(FDisplay, FWindow);
    XCloseDisplay(FDisplay);
}

TWindowHandle TForeignWindow::AddChild(const QRect& r, unsigned long rgb) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = rgb;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    const Window child = XCreateWindow(FDisplay, FWindow, r.x(), r.y(), unsigned(r.width()),
                                       unsigned(r.height()), 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XSync(FDisplay, False);
    return TWindowHandle(child);
}

void TForeignWindow::SetWmState(TWindowHandle window) {
    const Atom wmState = XInternAtom(FDisplay, "WM_STATE", False);
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits; an int array
    // would be misread there.
    const long state[2] = {1 /* NormalState */, 0};
    XChangeProperty(FDisplay, Window(window), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    XSync(FDisplay, False);
}

void TForeignWindow::Show() {
    // Children are mapped first so that they appear together with their parent. A child added
    // after Show stays hidden until Show is called again.
    XMapSubwindows(FDisplay, FWindow);
    XMapRaised(FDisplay, FWindow);
    XSync(FDisplay, False);
}

TWindowHandle TForeignWindow::Root() const {
    return TWindowHandle(DefaultRootWindow(FDisplay));
}

bool TForeignWindow::IsManaged() {
    const Atom wmState = XInternAtom(FDisplay, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(FDisplay, FWindow, wmState, 0, 2, False, AnyPropertyType, &type, &format,
                       &count, &remaining, &data);
    if (data)
        XFree(data);
    // A property that does not exist comes back with type None, whatever its contents would be, so
    // the type alone answers the question.
    return type != None;
}

TWindowHandle TForeignWindow::DeepestWindowAt(int x, int y) {
    const Window root = DefaultRootWindow(FDisplay);
    Window current = root;
    // Each step asks which child of `current` holds the point and goes down into it, until there
    // is none. The source window stays the root, so x and y remain screen coordinates at each
    // level. The limit of 64 bounds the walk.
    for (int level = 0; level < 64; ++level) {
        int cx = 0, cy = 0;
        Window child = None;
        if (!XTranslateCoordinates(FDisplay, root, current, x, y, &cx, &cy, &child) ||
            child == None)
            break;
        current = child;
    }
    return TWindowHandle(current);
}

int TForeignWindow::ClicksReceived() {
    // Brings in the events the server has already sent, so XPending sees them. The total in
    // FClicks grows over the window's life and is not reset by reading it.
    XSync(FDisplay, False);
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        if (event.type == ButtonPress || event.type == ButtonRelease)
            ++FClicks;
    }
    return FClicks;
}

bool Xdo(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = "xdotool";
    argv.push_back(program.data());
    // argv needs writable char pointers, so the arguments are copied. The copies must outlive the
    // spawn and must not be resized once their addresses are taken.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time of the whole process, with its threads but without child processes such
    // as xdotool.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TOtherProgramGrab::TOtherProgramGrab() : FDisplay(XOpenDisplay(nullptr)) {}

TOtherProgramGrab::~TOtherProgramGrab() {
    if (FDisplay) {
        Give();
        XCloseDisplay(FDisplay);
    }
}

bool TOtherProgramGrab::Take() {
    if (!FDisplay)
        return false;
    // Fails with a status other than GrabSuccess while another client holds the pointer, which
    // lets a test find out whether the pointer is free.
    const int status = XGrabPointer(FDisplay, DefaultRootWindow(FDisplay), False,
                                    ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    XSync(FDisplay, False);
    return status == GrabSuccess;
}

void TOtherProgramGrab::Give() {
    XUngrabPointer(FDisplay, CurrentTime);
    XSync(FDisplay, False);
}
