#include "XScreen.h"

// X's headers define macros (None, Bool, Status...) that clash with names in other
// headers, so they come last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace screentest
{
struct XScreen::Connection
{
    Display* display = nullptr;
    bool testExtension = false;
};

XScreen::XScreen() : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
    if (connection->display != nullptr)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        connection->testExtension = XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor);
    }
}

XScreen::~XScreen()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

juce::String XScreen::problem() const
{
    auto* display = connection->display;
    if (display == nullptr)
        return "no X display (run under xvfb-run)";
    if (! connection->testExtension)
        return "the X server has no XTEST extension";
    Visual* visual = DefaultVisual (display, DefaultScreen (display));
    if (DefaultDepth (display, DefaultScreen (display)) < 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00
        || visual->blue_mask != 0xff)
        return "the display is not 24-bit true colour (xvfb-run -s \"-screen 0 1280x1024x24\")";
    return {};
}

juce::Image XScreen::capture (juce::Rectangle<int> area) const
{
    auto* display = connection->display;
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    XSync (display, False);
    XImage* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              static_cast<unsigned> (area.getWidth()), static_cast<unsigned> (area.getHeight()), AllPlanes,
                              ZPixmap);
    if (shot == nullptr)
        return image;

    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto value = XGetPixel (shot, x, y);
            pixels.setPixelColour (x, y,
                                   juce::Colour (static_cast<juce::uint8> (value >> 16), static_cast<juce::uint8> (value >> 8),
                                                 static_cast<juce::uint8> (value)));
        }
    XDestroyImage (shot);
    return image;
}

void XScreen::moveTo (juce::Point<int> position) const
{
    XTestFakeMotionEvent (connection->display, DefaultScreen (connection->display), position.x, position.y, CurrentTime);
    XSync (connection->display, False);
}

void XScreen::press() const
{
    XTestFakeButtonEvent (connection->display, 1, True, CurrentTime);
    XSync (connection->display, False);
}

void XScreen::release() const
{
    XTestFakeButtonEvent (connection->display, 1, False, CurrentTime);
    XSync (connection->display, False);
}

void XScreen::pressKey (const char* keyName) const
{
    const KeyCode code = XKeysymToKeycode (connection->display, XStringToKeysym (keyName));
    XTestFakeKeyEvent (connection->display, code, True, CurrentTime);
    XTestFakeKeyEvent (connection->display, code, False, CurrentTime);
    XSync (connection->display, False);
}

namespace
{
// A window listed can be gone by the time it is asked about (a menu closing, a program
// ending), and Xlib's own handler would end the test's process for the error that follows.
// While it lives, such errors are ignored: the calls that meet them report failure.
class IgnoredErrors
{
public:
    explicit IgnoredErrors (Display* display)
        : xDisplay (display), previous (XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }))
    {
    }

    ~IgnoredErrors()
    {
        XSync (xDisplay, False);   // the errors of requests still on their way arrive here first
        XSetErrorHandler (previous);
    }

    IgnoredErrors (const IgnoredErrors&) = delete;
    IgnoredErrors& operator= (const IgnoredErrors&) = delete;

private:
    Display* xDisplay;
    XErrorHandler previous;
};
}

void XScreen::forEachTopWindow (const std::function<bool (unsigned long window, const juce::String& title)>& visit) const
{
    auto* display = connection->display;
    XSync (display, False);
    const IgnoredErrors vanishedWindows (display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        juce::String title;
        XTextProperty name {};
        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            char** list = nullptr;
            int texts = 0;
            if (Xutf8TextPropertyToTextList (display, &name, &list, &texts) >= 0 && texts > 0 && list != nullptr)
                title = juce::String::fromUTF8 (list[0]);
            if (list != nullptr)
                XFreeStringList (list);
            XFree (name.value);
        }
        if (visit (children[i], title))
            break;
    }
    XFree (children);
}

juce::StringArray XScreen::windowTitles() const
{
    juce::StringArray titles;
    forEachTopWindow ([&titles] (unsigned long, const juce::String& title) {
        titles.add (title);
        return false;
    });
    return titles;
}

bool XScreen::focusWindowTitled (const juce::String& title) const
{
    bool found = false;
    forEachTopWindow ([&] (unsigned long window, const juce::String& windowTitle) {
        if (windowTitle != title)
            return false;
        XSetInputFocus (connection->display, window, RevertToPointerRoot, CurrentTime);
        XSync (connection->display, False);
        return found = true;
    });
    return found;
}

juce::Rectangle<int> XScreen::boundsOfWindowTitled (const juce::String& title) const
{
    juce::Rectangle<int> bounds;
    forEachTopWindow ([&] (unsigned long window, const juce::String& windowTitle) {
        if (windowTitle != title)
            return false;
        XWindowAttributes attributes {};
        Window child = 0;
        int x = 0, y = 0;
        if (XGetWindowAttributes (connection->display, window, &attributes) != 0
            && XTranslateCoordinates (connection->display, window, DefaultRootWindow (connection->display), 0, 0, &x, &y, &child) != 0)
            bounds = { x, y, attributes.width, attributes.height };
        return true;
    });
    return bounds;
}
}
