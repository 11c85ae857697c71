#pragma once

// An open editor on a processor of the loading fixture, with panels built from small layout
// texts and blocks played the way a host plays them.

#include "LoadingFixture.h"

#include "editor/CNSPGUI.h"
#include "engine/NVoice.h"

#include <string>
#include <thread>

namespace nsptest
{
class EditorFixture : public LoadingFixture
{
protected:
    void TearDown() override
    {
        editor.reset();
        LoadingFixture::TearDown();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<CNSPGUI*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    CPlayerGUI& panel() { return editor->getPlayerPanel(); }
    CPanelActions& actions() { return editor->getPanelActions(); }

    // The panel rebuilt from a layout whose root holds body.
    void showLayout (const std::string& body)
    {
        engineOf (*processor).layoutXml = "<player>" + body + "</player>";
        editor->reloadPanel();
    }

    // A block played on a thread of its own, as the host's audio thread plays it.
    void playBlock (const juce::MidiBuffer& events = {})
    {
        std::thread audio ([this, events]
        {
            juce::AudioBuffer<float> buffer (32, 64);
            juce::MidiBuffer midi (events);
            processLikeAHost (*processor, buffer, midi);
        });
        audio.join();
    }

    // Voices started for key that have not been released.
    int voicesHolding (int key) const
    {
        int count = 0;
        for (int i = 0; i < engineOf (*processor).builtVoiceCount(); ++i)
            if (const auto* voice = engineOf (*processor).voiceAt (i);
                voice->isActive() && ! voice->isReleasing() && voice->key() == key)
                ++count;
        return count;
    }

    // One meter-timer tick and the messages it causes.
    void tick()
    {
        pumpUntil ([] { return false; }, 3 * CNSPGUI::meterIntervalMs);
    }

    std::unique_ptr<CNSPGUI> editor;
};
}
