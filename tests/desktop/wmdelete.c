/*
 * wmdelete WINDOW-ID
 *
 * Asks an X11 top-level window to close, the way a window manager's close button does: sends it
 * the WM_DELETE_WINDOW client message. The display comes from DISPLAY.
 *
 * Exit codes: 0 message sent, 1 bad usage, 2 no display, 3 the window does not take part in
 * WM_DELETE_WINDOW, 4 the window does not exist.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

static int badWindow;

static int onXError(Display *display, XErrorEvent *event)
{
    (void)display;
    if (event->error_code == BadWindow)
        badWindow = 1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: wmdelete WINDOW-ID\n");
        return 1;
    }
    char *end = NULL;
    unsigned long id = strtoul(argv[1], &end, 0);
    if (!*argv[1] || *end || id == 0) {
        fprintf(stderr, "wmdelete: not a window id: %s\n", argv[1]);
        return 1;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wmdelete: cannot open display %s\n", XDisplayName(NULL));
        return 2;
    }
    XSetErrorHandler(onXError);

    Window window = (Window)id;
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Atom *supported = NULL;
    int count = 0;
    int takesPart = 0;
    if (XGetWMProtocols(display, window, &supported, &count)) {
        for (int i = 0; i < count; ++i)
            takesPart |= supported[i] == deleteWindow;
        XFree(supported);
    }
    XSync(display, False);
    if (badWindow) {
        fprintf(stderr, "wmdelete: no such window: %s\n", argv[1]);
        XCloseDisplay(display);
        return 4;
    }
    if (!takesPart) {
        fprintf(stderr, "wmdelete: window %s does not accept WM_DELETE_WINDOW\n", argv[1]);
        XCloseDisplay(display);
        return 3;
    }

    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    int gone = badWindow;
    XCloseDisplay(display);
    if (gone) {
        fprintf(stderr, "wmdelete: no such window: %s\n", argv[1]);
        return 4;
    }
    return 0;
}
