#include "processor/CUserInterface.h"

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

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<CUserInterface> makeJuceUserInterface()
{
    return std::make_unique<CJuceUserInterface>();
}
