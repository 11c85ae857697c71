#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A strip along the foot of the editor, shown while samples of the loaded instrument are
// missing: how many, and a button that asks for their folder. Message thread.
class CMissingSamplesBar final : public juce::Component
{
public:
    static constexpr int height = 28;
    static constexpr const char* locateText = "Locate Sample Folder...";

    explicit CMissingSamplesBar (std::function<void()> onLocate);

    // Shown with the count when it is above 0, hidden otherwise.
    void showCount (int missing);

    static juce::String countText (int missing);

    juce::Button& getLocateButton() noexcept { return locate; }
    const juce::Label& getCountLabel() const noexcept { return count; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label count;
    juce::TextButton locate { locateText };
    int shownCount = 0;
};
