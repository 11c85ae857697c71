#pragma once

#include "FakeUserInterface.h"
#include "InstrumentFolderFixtures.h"
#include "ProcessorTestSupport.h"

#include "instrument/NSessionState.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace nsptest
{
// Whether each group of the engine is active, in group order.
inline std::vector<bool> activeFlagsOf (const NInstrument& engine)
{
    std::vector<bool> flags;
    for (int i = 0; i < engine.groupCount(); ++i)
        flags.push_back (engine.isGroupActive (engine.groupAt (i)));
    return flags;
}

// Three groups on output pairs 1 to 3, only the first active.
inline const TestInstrument threeGroups { .name = "Three",
                                          .groups = { { .outputPair = 0, .active = 1 },
                                                      { .outputPair = 1, .active = 0 },
                                                      { .outputPair = 2, .active = 0 } } };

// A processor started on an instruments folder of the test's own (stored in a settings
// file in the test's home folder), with fake dialogs.
class LoadingFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        processor.reset();
    }

    fs::path instrumentPath (const std::string& relative) const { return folder / relative; }

    std::string addInstrument (const std::string& relative, const TestInstrument& spec = {}, bool writeSamples = true)
    {
        return writeInstrument (instrumentPath (relative), spec, writeSamples);
    }

    // kit.nse: three groups on output pairs 1 to 3; only the first group's sample is there,
    // the other two (Lost/gone.wav, Lost/away.wav) are not. Its path.
    std::string addKitMissingTwoSamples()
    {
        const auto kit = addInstrument ("kit.nse", { .groups = { { .outputPair = 0, .sample = "here.wav" },
                                                                 { .outputPair = 1, .sample = "Lost/gone.wav" },
                                                                 { .outputPair = 2, .sample = "Lost/away.wav" } } },
                                        false);
        writeTone (instrumentPath ("here.wav"));
        return kit;
    }

    // Constructs the processor (which scans the folder and loads its first instrument),
    // waits for that load and prepares it to play. With chooserAnswer, the fake answers the
    // folder chooser at once.
    void start (std::optional<juce::File> chooserAnswer = std::nullopt)
    {
        fs::create_directories (folder);
        home.storeValue (instrumentsKey, juce::String (folder.string()));
        processor = std::make_unique<CNSP>();
        ui = installFakeUserInterface (*processor);
        ui->immediateAnswer = chooserAnswer;
        ASSERT_TRUE (waitForLoader (*processor));
        processor->prepareToPlay (44100.0, 512);
    }

    // Requests a load of path and waits for it.
    void load (const std::string& path, const juce::MemoryBlock& state = {})
    {
        processor->loadInstrument (-1, juce::String (path), state, false);
        ASSERT_TRUE (waitForLoader (*processor));
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    // The block state() gives, taken apart: its path's bytes, and its records when they are
    // there (none either when it is no block).
    struct SavedSession
    {
        std::string path;
        std::optional<NSessionRecords> records;
    };

    SavedSession savedSession()
    {
        const juce::MemoryBlock block = state();
        const auto split = splitSessionState (static_cast<const uint8_t*> (block.getData()), block.getSize());
        if (! split)
            return {};
        return { split->path, parseSessionRecords (split->records.data(), split->records.size()) };
    }

    void restore (const juce::MemoryBlock& block)
    {
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        ASSERT_TRUE (waitForLoader (*processor));
    }

    ScopedHome home;
    fs::path folder = home.path ("Instruments");
    std::unique_ptr<CNSP> processor;
    std::shared_ptr<FakeUserInterface::Record> ui;
};
}
