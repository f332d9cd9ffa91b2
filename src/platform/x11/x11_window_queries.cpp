/*
 * Answers which window lies under a screen point, where a window sits and whether it exists, by
 * asking the X server over one connection. WindowAtPoint walks down from the root, steps past
 * windows that carry the overlay property, and then chooses between the deepest window reached and
 * the client inside a window manager's frame. Windows can vanish between two requests, so the
 * helpers clear FTrap before asking and treat a failed request as "not this one". The public
 * methods check FDisplay first, because without a display there is no trap either.
 */
#include "platform/x11/x11_window_queries.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <vector>

X11WindowQueries::X11WindowQueries() {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay)
        return;
    FTrap = std::make_unique<X11ErrorTrap>(FDisplay);
    FRoot = RootWindow(FDisplay, DefaultScreen(FDisplay));
    FOverlayAtom = XInternAtom(FDisplay, OverlayPropertyName, False);
    FWmStateAtom = XInternAtom(FDisplay, "WM_STATE", False);
    int eventBase = 0, errorBase = 0;
    FHasShape = XShapeQueryExtension(FDisplay, &eventBase, &errorBase);
    // Errors of the set-up requests are collected and dropped here, so that they are not charged
    // to the first query.
    FTrap->Sync();
    FTrap->Clear();
}

X11WindowQueries::~X11WindowQueries() {
    if (!FDisplay)
        return;
    // XCloseDisplay still performs a last round trip, so the trap has to outlive it to catch
    // errors of requests that were pending.
    XCloseDisplay(FDisplay);
    FTrap.reset();
}

// Leaves `window` untouched when it refuses. Zero is refused as well, since X uses it for None.
bool X11WindowQueries::ToXWindow(TWindowHandle handle, Window& window) {
    // X resource ids use the low 29 bits.
    if (handle <= 0 || handle > 0x1fffffff)
        return false;
    window = Window(handle);
    return true;
}

bool X11WindowQueries::IsOverlayOrInputOnly(Window window) {
    XWindowAttributes attributes;
    FTrap->Clear();
    if (!XGetWindowAttributes(FDisplay, window, &attributes))
        return true; // gone meanwhile: nothing to pick
    // An InputOnly window draws nothing, so the user cannot mean it when pointing at the screen.
    if (attributes.c_class == InputOnly)
        return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The mark is the presence of the property, not its value: for a property that is not set the
    // call still returns Success, but with type None.
    const int status =
        XGetWindowProperty(FDisplay, window, FOverlayAtom, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data);
    if (data)
        XFree(data);
    return status == Success && type != None;
}

bool X11WindowQueries::ContainsPoint(Window window, const XWindowAttributes& a, int x, int y) {
    // The position is the outer corner, border included, so the extent adds the border twice. With
    // x 10, width 100 and border 2 the window covers 10 to 113, and 114 is outside.
    if (x < a.x || y < a.y || x >= a.x + a.width + 2 * a.border_width ||
        y >= a.y + a.height + 2 * a.border_width)
        return false;
    if (!FHasShape)
        return true;
    // Shapes are relative to the window's inside origin.
    const int px = x - a.x - a.border_width;
    const int py = y - a.y - a.border_width;
    // The point must lie in both shapes: the bounding shape is where the window shows, the input
    // shape where it takes the pointer. A click-through window has an empty input shape and fails
    // the second pass.
    for (int kind : {ShapeBounding, ShapeInput}) {
        int count = 0, ordering = 0;
        FTrap->Clear();
        XRectangle* rects = XShapeGetRectangles(FDisplay, window, kind, &count, &ordering);
        // An empty shape may also come back without a list, so failure is read from the trap and
        // not from the pointer.
        if (FTrap->ErrorCode() != 0) {
            if (rects)
                XFree(rects);
            return false;
        }
        bool inside = false;
        for (int i = 0; i < count && !inside; ++i)
            inside = px >= rects[i].x && py >= rects[i].y && px < rects[i].x + rects[i].width &&
                     py < rects[i].y + rects[i].height;
        if (rects)
            XFree(rects);
        if (!inside)
            return false;
    }
    return true;
}

Window X11WindowQueries::ChildBelow(Window parent, Window above, int x, int y) {
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    FTrap->Clear();
    if (!XQueryTree(FDisplay, parent, &root, &parentOfParent, &children, &count))
        return None;
    // With children A, B, C, D and `above` C the index becomes 2, and the search tries B, then A.
    // If `above` has left the list meanwhile, the index stays at the count and all children are
    // tried.
    int index = int(count); // children run from the bottom of the stack to the top
    if (above != None)
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == above)
                index = int(i);
    Window found = None;
    for (int i = index - 1; i >= 0 && found == None; --i) {
        XWindowAttributes attributes;
        FTrap->Clear();
        if (!XGetWindowAttributes(FDisplay, children[i], &attributes) ||
            attributes.map_state != IsViewable || attributes.c_class == InputOnly)
            continue;
        // The overlay test is repeated for each candidate, so several overlays lying on one
        // another are all passed over.
        if (ContainsPoint(children[i], attributes, x, y) && !IsOverlayOrInputOnly(children[i]))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

bool X11WindowQueries::HasProperty(Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    FTrap->Clear();
    const int status = XGetWindowProperty(FDisplay, window, property, 0, 1, False, AnyPropertyType,
                                          &type, &format, &count, &remaining, &data);
    if (data)
        XFree(data);
    // A window that vanished during the request reads as not having the property.
    return status == Success && FTrap->ErrorCode() == 0 && type != None;
}

Window X11WindowQueries::ClientInside(Window frame) {
    // Breadth first: the client lies near the top of a window manager's frame.
    std::vector<Window> level{frame};
    // Looks at most eight levels below the frame; the frame itself is not tested.
    for (int depth = 0; depth < 8 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window window : level) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            FTrap->Clear();
            if (!XQueryTree(FDisplay, window, &root, &parent, &children, &count))
                continue;
            for (unsigned i = 0; i < count; ++i)
                next.push_back(children[i]);
            if (children)
                XFree(children);
        }
        // A whole level is tested before the next one is opened, so the match nearest to the frame
        // wins.
        for (Window window : next) {
            XWindowAttributes attributes;
            FTrap->Clear();
            if (!XGetWindowAttributes(FDisplay, window, &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            if (HasProperty(window, FWmStateAtom) && !IsOverlayOrInputOnly(window))
                return window;
        }
        level = std::move(next);
    }
    return None;
}

TWindowHandle X11WindowQueries::WindowAtPoint(int x, int y) {
    if (!FDisplay)
        return NoWindow;
    // The point stays in root coordinates throughout; each step translates it into `current`,
    // which gives ChildBelow the parent coordinates it needs.
    Window current = FRoot;
    std::vector<Window> path; // below the root, top-level first
    // The server finds the mapped child at the point level by level (shapes included); only
    // where that child is one of our overlays do we look at the windows below it ourselves.
    for (int level = 0; level < 256; ++level) {
        int cx = 0, cy = 0;
        Window child = None;
        FTrap->Clear();
        if (!XTranslateCoordinates(FDisplay, FRoot, current, x, y, &cx, &cy, &child)) {
            // A failure at the root leaves nothing to return. Further down, the walk ends with
            // what it has reached.
            if (current == FRoot)
                return NoWindow;
            break;
        }
        if (child == None)
            break;
        if (IsOverlayOrInputOnly(child)) {
            child = ChildBelow(current, child, cx, cy);
            if (child == None)
                break;
        }
        current = child;
        path.push_back(current);
    }
    // No child was hit, so the point is on the bare desktop and the root window is the answer.
    if (path.empty())
        return TWindowHandle(current);
    // A client window (or a window inside one) carries WM_STATE on the way down. Where none
    // does, the point lies on a window manager's frame (title bar, border): the window meant
    // is the client inside that frame. Without a window manager no window carries it.
    for (Window window : path)
        if (HasProperty(window, FWmStateAtom))
            return TWindowHandle(current);
    if (const Window client = ClientInside(path.front()); client != None)
        return TWindowHandle(client);
    return TWindowHandle(current);
}

bool X11WindowQueries::WindowRect(TWindowHandle handle, TScreenRect& rect) {
    Window window = 0;
    if (!FDisplay || !ToXWindow(handle, window))
        return false;
    Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    FTrap->Clear();
    if (!XGetGeometry(FDisplay, window, &root, &x, &y, &width, &height, &border, &depth))
        return false;
    // Fails with BadWindow for a drawable that is no window.
    if (!XTranslateCoordinates(FDisplay, window, FRoot, 0, 0, &rootX, &rootY, &child))
        return false;
    // The translated origin is the inside corner, so the border is taken off the position and
    // added twice to the size. An inside corner at (102, 52), border 2 and size 300 by 200 give
    // (100, 50) and 304 by 204.
    rect = {rootX - int(border), rootY - int(border), int(width + 2 * border),
            int(height + 2 * border)};
    return true;
}

bool X11WindowQueries::IsWindow(TWindowHandle handle) {
    Window window = 0;
    if (!FDisplay || !ToXWindow(handle, window))
        return false;
    XWindowAttributes attributes;
    FTrap->Clear();
    // Existence is all that counts: a window that is not mapped is accepted too.
    return XGetWindowAttributes(FDisplay, window, &attributes) != 0;
}

bool X11WindowQueries::MarkAsOwnOverlay(TWindowHandle handle) {
    Window window = 0;
    if (!FDisplay || !ToXWindow(handle, window))
        return false;
    // Xlib takes items of format 32 as an array of long, even where long has 64 bits, so a 32-bit
    // integer would be the wrong type here.
    const long value = 1;
    FTrap->Clear();
    XChangeProperty(FDisplay, window, FOverlayAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    // Setting a property has no reply; a bad window shows up only after the round trip.
    return FTrap->Sync() == 0;
}
