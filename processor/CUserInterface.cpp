#include "processor/CUserInterface.h"

#include "editor/CLayoutAlertReporter.h"
#include "editor/CWebAddress.h"

namespace
{
class CJuceUserInterface final : public CUserInterface
{
public:
    void showWaitCursor (bool shown) override
    {
        if (shown)
            juce::MouseCursor::showWaitCursor();
        else
            juce::MouseCursor::hideWaitCursor();
    }

    void showMessage (const juce::String& title, const juce::String& text) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, text, "OK");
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
        menu.showMenuAsync (juce::PopupMenu::Options(), std::move (answer));
    }

    void showInfoBox (const juce::String& title, const juce::String& text, juce::Colour background,
                      juce::Colour textColour) override
    {
        auto* box = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon);
        box->setColour (juce::AlertWindow::backgroundColourId, background);
        box->setColour (juce::AlertWindow::textColourId, textColour);
        box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Cancel", 0);
        box->enterModalState (true, nullptr, true);   // deletes itself when closed
    }

    void showLayoutError (const juce::String& title, const juce::String& message) override
    {
        CLayoutAlertReporter().showLayoutError (title, message);
    }

    void openWebAddress (const juce::String& address) override
    {
        nsp::openWebAddress (address);
    }

private:
    using Answer = std::function<void (const juce::File&)>;

    // A chooser still open is replaced. Destroying it drops its callback, so its answer is
    // given here as a cancel: a loader thread may be waiting for it.
    void openChooser (const juce::String& title, const juce::File& start, const juce::String& pattern, int selectFlags,
                      Answer answer)
    {
        const auto replaced = std::move (pendingAnswer);
        chooser.reset();
        if (replaced != nullptr && *replaced)
            std::exchange (*replaced, nullptr) (juce::File());

        pendingAnswer = std::make_shared<Answer> (std::move (answer));
        chooser = std::make_unique<juce::FileChooser> (title, start, pattern, true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | selectFlags,
                              [pending = pendingAnswer] (const juce::FileChooser& done) {
                                  if (*pending)
                                      std::exchange (*pending, nullptr) (done.getResult());
                              });
    }

    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<Answer> pendingAnswer;   // the open chooser's, until it is given
};
} // namespace

std::unique_ptr<CUserInterface> makeJuceUserInterface()
{
    return std::make_unique<CJuceUserInterface>();
}
