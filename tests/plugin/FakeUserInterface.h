#pragma once

#include "processor/CUserInterface.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nsptest
{
// Stands in for the processor's dialogs: records every call and the thread it came on, and
// answers the folder chooser when the test says so, or at once with a folder set beforehand.
class FakeUserInterface final : public CUserInterface
{
public:
    // What the test sees; it outlives the fake, which the processor owns.
    struct Record
    {
        std::vector<juce::String> messageTitles, messageTexts;
        std::vector<juce::String> chooserTitles;
        std::vector<juce::File> chooserStarts;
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
    };

    explicit FakeUserInterface (std::shared_ptr<Record> sharedRecord) : record (std::move (sharedRecord)) {}

    void showWaitCursor (bool shown) override
    {
        noteThread();
        ++(shown ? record->waitCursorShows : record->waitCursorHides);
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
