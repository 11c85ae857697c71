#pragma once

#include "engine/NInstrument.h"
#include "engine/NSEDelegate.h"

#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// Shared helpers of the engine tests: a delegate that records nothing but what a test
// asks for, a clock the test moves by hand, and a block renderer with its own buffers.

class MockDelegate : public NSEDelegate
{
public:
    MOCK_METHOD (bool, progress, (float, const std::string&, const std::string&), (override));
    MOCK_METHOD (void, groupsChanged, (), (override));
    MOCK_METHOD (std::string, sampleFileMissing, (const std::string&), (override));
    MOCK_METHOD (void, valuesChanged, (), (override));
};

struct ManualClock
{
    std::atomic<double> milliseconds { 0.0 };

    nsp::MillisecondClock function()
    {
        return [this] { return milliseconds.load(); };
    }
};

// Renders one block of `samples` samples into `channels` channels of its own buffers.
inline void renderBlock (NInstrument& engine, int samples, int channels = 2)
{
    std::vector<std::vector<float>> buffers (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (samples)));
    std::vector<float*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back (buffer.data());
    engine.render (pointers.data(), channels, samples);
}

// Posts a controller change on channel 0 and executes it with a one-sample block.
inline void sendController (NInstrument& engine, int controller, int value)
{
    engine.postEvent (0xB0, 0, static_cast<uint8_t> (controller), static_cast<uint8_t> (value), 0);
    renderBlock (engine, 1);
}
