#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

// The look of every window of the plug-in: the framework's third-generation look with
// its own button, scroll-bar and progress-bar colours, popup-menu font, menu-bar and
// toolbar backgrounds and combo-box drawing. Message thread.
class CLookAndFeel : public juce::LookAndFeel_V3
{
public:
    CLookAndFeel();

    // Any thread (an LV2 host destroys the processor that owns this away from the message
    // thread). A request of makeProcessDefault still waiting is dropped, or has finished
    // first; on the message thread, stops being the process's default when it is.
    ~CLookAndFeel() override;

    // Any thread. Makes this the default look-and-feel of the whole process, which tells
    // every open window; from another thread that happens later on the message thread,
    // unless this has been destroyed by then. A VST3 host may construct the processor,
    // which owns this, away from the message thread.
    void makeProcessDefault();

    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent& menuBar) override;
    void paintToolbarBackground (juce::Graphics& g, int width, int height, juce::Toolbar& toolbar) override;

    // The second-generation combo box, except that the focused outline keeps the outline
    // colour and a fully transparent button colour leaves the button out, so a layout can
    // hide it.
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

private:
    // A request of makeProcessDefault from another thread, shared with the message
    // thread's callback: the destructor clears target under the lock, so the callback
    // either finishes before this goes or finds nothing to make the default.
    struct DefaultRequest
    {
        std::mutex lock;
        CLookAndFeel* target = nullptr;
    };
    std::shared_ptr<DefaultRequest> defaultRequest = std::make_shared<DefaultRequest>();
};
