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
        // A chooser still open is replaced; destroying it drops its callback unanswered.
        chooser = std::make_unique<juce::FileChooser> (title, start, "*", true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [answer = std::move (answer)] (const juce::FileChooser& done) { answer (done.getResult()); });
    }

    void chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern,
                     std::function<void (const juce::File&)> answer) override
    {
        chooser = std::make_unique<juce::FileChooser> (title, start, pattern, true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [answer = std::move (answer)] (const juce::FileChooser& done) { answer (done.getResult()); });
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
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<CUserInterface> makeJuceUserInterface()
{
    return std::make_unique<CJuceUserInterface>();
}
