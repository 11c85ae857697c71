#include "processor/CUserInterface.h"

#include "editor/CWebAddress.h"

namespace
{
// A window needs a screen; a host may create, scan and even play the plug-in without one.
bool hasScreen()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// A box with an "OK" button (return value 1, Return key), not yet shown, centred over window
// (on the screen without one); none without a screen. Built here rather than by JUCE's
// asynchronous message box, which creates its window through callFunctionOnMessageThread:
// that call never returns on a host thread that calls the plug-in before the host has made
// it the plug-in's message thread.
std::unique_ptr<juce::AlertWindow> makeBox (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
                                            juce::Component* window)
{
    if (! hasScreen())
        return nullptr;
    auto box = std::make_unique<juce::AlertWindow> (title, text, icon, window);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    return box;
}

// Paints window again once a window of ours that lay over it has closed: on an X server
// without a compositor the plug-in's window, embedded in the host's, is not repainted for
// the area it uncovers, and the closed box or menu stayed on the panel.
class RepaintWhenClosed
{
public:
    explicit RepaintWhenClosed (juce::Component* window) : covered (window) {}

    void operator()() const
    {
        if (covered != nullptr)
            covered->repaint();
    }

private:
    juce::Component::SafePointer<juce::Component> covered;
};

// Shows the box without waiting for it; it deletes itself when closed.
void showBox (std::unique_ptr<juce::AlertWindow> box, RepaintWhenClosed repaint)
{
    if (box != nullptr)
        box.release()->enterModalState (true, juce::ModalCallbackFunction::create ([repaint = std::move (repaint)] (int) { repaint(); }), true);
}

class CJuceUserInterface final : public CUserInterface
{
public:
    void showWaitCursor (bool shown) override
    {
        if (! hasScreen())
            return;
        if (shown)
            juce::MouseCursor::showWaitCursor();
        else
            juce::MouseCursor::hideWaitCursor();
    }

    void openOver (juce::Component* window) override
    {
        pluginWindow = window;
    }

    void showMessage (const juce::String& title, const juce::String& text) override
    {
        showBox (makeBox (title, text, juce::MessageBoxIconType::NoIcon, windowOnScreen()), RepaintWhenClosed (windowOnScreen()));
    }

    void chooseFolder (const juce::String& title, const juce::File& start,
                       std::function<void (const juce::File&)> answer) override
    {
        openChooser (title, start, "*", juce::FileBrowserComponent::canSelectDirectories, std::move (answer));
    }

    void chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern,
                     std::function<void (const juce::File&)> answer) override
    {
        openChooser (title, start, pattern, juce::FileBrowserComponent::canSelectFiles, std::move (answer));
    }

    void showMenu (juce::PopupMenu menu, std::function<void (int)> answer) override
    {
        if (! hasScreen())
        {
            answer (0);
            return;
        }
        menu.showMenuAsync (juce::PopupMenu::Options(), [answer = std::move (answer), repaint = RepaintWhenClosed (windowOnScreen())] (int result) {
            repaint();
            answer (result);
        });
    }

    void showInfoBox (const juce::String& title, const juce::String& text, juce::Colour background,
                      juce::Colour textColour) override
    {
        auto box = makeBox (title, text, juce::MessageBoxIconType::NoIcon, windowOnScreen());
        if (box == nullptr)
            return;
        box->setColour (juce::AlertWindow::backgroundColourId, background);
        box->setColour (juce::AlertWindow::textColourId, textColour);
        box->addButton ("Cancel", 0);
        showBox (std::move (box), RepaintWhenClosed (windowOnScreen()));
    }

    void showLayoutError (const juce::String& title, const juce::String& message) override
    {
        showBox (makeBox (title, message, juce::MessageBoxIconType::WarningIcon, windowOnScreen()), RepaintWhenClosed (windowOnScreen()));
    }

    void openWebAddress (const juce::String& address) override
    {
        nsp::openWebAddress (address);
    }

private:
    using Answer = std::function<void (const juce::File&)>;

    juce::Component* windowOnScreen() const
    {
        return pluginWindow != nullptr && pluginWindow->isShowing() ? pluginWindow.getComponent() : nullptr;
    }

    // A chooser still open is replaced. Destroying it drops its callback, so its answer is
    // given here as a cancel: a loader thread may be waiting for it.
    void openChooser (const juce::String& title, const juce::File& start, const juce::String& pattern, int selectFlags,
                      Answer answer)
    {
        const auto replaced = std::move (pendingAnswer);
        chooser.reset();
        if (replaced != nullptr && *replaced)
            std::exchange (*replaced, nullptr) (juce::File());

        if (! hasScreen())
        {
            answer (juce::File());   // as if cancelled: no one can see the chooser
            return;
        }
        pendingAnswer = std::make_shared<Answer> (std::move (answer));
        chooser = std::make_unique<juce::FileChooser> (title, start, pattern, true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | selectFlags,
                              [pending = pendingAnswer, repaint = RepaintWhenClosed (windowOnScreen())] (const juce::FileChooser& done) {
                                  repaint();
                                  if (*pending)
                                      std::exchange (*pending, nullptr) (done.getResult());
                              });
        // JUCE's own chooser (used where neither zenity nor kdialog is installed) centres
        // itself on the screen; it is the modal window just opened. Given the plug-in's
        // window as its parent instead, it would be drawn inside that window, too small
        // to use at the window's size.
        auto* opened = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        if (auto* window = windowOnScreen(); opened != nullptr && window != nullptr)
            opened->centreWithDefaultSize (window);
    }

    juce::Component::SafePointer<juce::Component> pluginWindow;
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<Answer> pendingAnswer;   // the open chooser's, until it is given
};
} // namespace

std::unique_ptr<CUserInterface> makeJuceUserInterface()
{
    return std::make_unique<CJuceUserInterface>();
}
