// Kept apart from the framework headers, whose names the X11 macros would clash with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

// A bare X server without a window manager lacks the window-manager atoms, and the framework
// then sets window properties with atom 0, which the server refuses fatally. A desktop
// session always has them, so the tests create them before the first window, on a
// connection held open so the server keeps them.
Display* const display = XOpenDisplay (nullptr);

const bool windowManagerAtomsInterned = []
{
    if (display == nullptr)
        return false;
    const char* names[] = { "WM_PROTOCOLS",
                            "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",
                            "_NET_WM_PING",
                            "WM_CHANGE_STATE",
                            "WM_STATE",
                            "_NET_WM_USER_TIME",
                            "_NET_ACTIVE_WINDOW",
                            "_NET_WM_PID",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_FRAME_EXTENTS",
                            "_NET_WM_ALLOWED_ACTIONS",
                            "_MOTIF_WM_HINTS",
                            "XdndAware",
                            "XdndEnter",
                            "XdndLeave",
                            "XdndPosition",
                            "XdndStatus",
                            "XdndDrop",
                            "XdndFinished",
                            "XdndSelection",
                            "XdndTypeList",
                            "XdndActionList",
                            "XdndActionCopy",
                            "XdndActionPrivate",
                            "XdndActionDescription",
                            "XdndActionMove",
                            "XdndActionLink",
                            "XdndActionAsk",
                            "_XEMBED",
                            "_XEMBED_INFO",
                            "UTF8_STRING",
                            "CLIPBOARD",
                            "TARGETS" };
    for (const auto* name : names)
        XInternAtom (display, name, False);
    XSync (display, False);
    return true;
}();

} // namespace

namespace editortest
{

bool windowIsViewable (unsigned long window)
{
    // The reply comes only after the server has handled every earlier request, the map included.
    XWindowAttributes attributes;
    return display != nullptr && XGetWindowAttributes (display, (Window) window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

void nudgeWindow (unsigned long window)
{
    // The framework reads the display's events only when its connection becomes readable; events
    // already fetched into the client library's queue by one of its own round trips wait there
    // until something else arrives. A property change on the window is that something.
    if (display == nullptr)
        return;
    const auto atom = XInternAtom (display, "QUORVANE_TEST_NUDGE", False);
    const long value = 1;
    XChangeProperty (display, (Window) window, atom, XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&value), 1);
    XSync (display, False);
}

} // namespace editortest
