#pragma once

#include "processor/CUserInterface.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nsptest
{
// Stands in for the plug-in's dialogs: records every call and the thread it came on, and
// answers the choosers and menus when the test says so, or the choosers at once with a
// file set beforehand.
class FakeUserInterface final : public CUserInterface
{
public:
    // What the test sees; it outlives the fake, which the processor owns.
    struct Record
    {
        std::vector<juce::String> messageTitles, messageTexts;
        std::vector<juce::String> chooserTitles;
        std::vector<juce::File> chooserStarts;
        std::vector<juce::String> chooserPatterns;   // file choosers only
        std::vector<juce::PopupMenu> menus;
        std::function<void (int)> pendingMenuAnswer;
        std::vector<juce::String> infoTitles, infoTexts;
        std::vector<juce::Colour> infoBackgrounds, infoTextColours;
        std::vector<juce::String> webAddresses;
        std::vector<juce::String> layoutErrorTitles;
        int waitCursorShows = 0;
        int waitCursorHides = 0;
        bool everyCallOnMessageThread = true;
        // Answered at once when set; otherwise the answer waits in pendingAnswer.
        std::optional<juce::File> immediateAnswer;
        std::function<void (const juce::File&)> pendingAnswer;

        void answer (const juce::File& folder)
        {
            auto callback = std::exchange (pendingAnswer, nullptr);
            callback (folder);
        }

        void answerMenu (int result)
        {
            auto callback = std::exchange (pendingMenuAnswer, nullptr);
            callback (result);
        }
    };

    explicit FakeUserInterface (std::shared_ptr<Record> sharedRecord) : record (std::move (sharedRecord)) {}

    void showWaitCursor (bool shown) override
    {
        noteThread();
        ++(shown ? record->waitCursorShows : record->waitCursorHides);
    }

    void openOver (juce::Component*) override
    {
        noteThread();
    }

    void showMessage (const juce::String& title, const juce::String& text) override
    {
        noteThread();
        record->messageTitles.push_back (title);
        record->messageTexts.push_back (text);
    }

    void chooseFolder (const juce::String& title, const juce::File& start,
                       std::function<void (const juce::File&)> answer) override
    {
        noteThread();
        record->chooserTitles.push_back (title);
        record->chooserStarts.push_back (start);
        if (record->immediateAnswer)
            answer (*record->immediateAnswer);
        else
            record->pendingAnswer = std::move (answer);
    }

    void chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern,
                     std::function<void (const juce::File&)> answer) override
    {
        record->chooserPatterns.push_back (pattern);
        chooseFolder (title, start, std::move (answer));
    }

    void showMenu (juce::PopupMenu menu, std::function<void (int)> answer) override
    {
        noteThread();
        record->menus.push_back (menu);
        record->pendingMenuAnswer = std::move (answer);
    }

    void showInfoBox (const juce::String& title, const juce::String& text, juce::Colour background,
                      juce::Colour textColour) override
    {
        noteThread();
        record->infoTitles.push_back (title);
        record->infoTexts.push_back (text);
        record->infoBackgrounds.push_back (background);
        record->infoTextColours.push_back (textColour);
    }

    void showLayoutError (const juce::String& title, const juce::String&) override
    {
        noteThread();
        record->layoutErrorTitles.push_back (title);
    }

    void openWebAddress (const juce::String& address) override
    {
        noteThread();
        record->webAddresses.push_back (address);
    }

private:
    void noteThread()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            record->everyCallOnMessageThread = false;
    }

    std::shared_ptr<Record> record;
};

// Puts a fake in place of the processor's dialogs and returns what it records.
template <class Processor>
std::shared_ptr<FakeUserInterface::Record> installFakeUserInterface (Processor& processor)
{
    auto record = std::make_shared<FakeUserInterface::Record>();
    processor.setUserInterface (std::make_unique<FakeUserInterface> (record));
    return record;
}
}
