#pragma once

// Driving a processor the way a host does, in the tests that link the plug-in's code: the
// test's thread is JUCE's message thread, so messages run only when a test pumps them.

#include "processor/CNSP.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

#include "MessageLoopStep.h"

// The processor keeps its engine behind its guards; tests set up and look at the engine
// directly, on the message thread, while no load runs.
struct CNSPTestAccess
{
    static NInstrument& engineOf (CNSP& processor) { return processor.engine; }
};

namespace nsptest
{
inline NInstrument& engineOf (CNSP& processor)
{
    return CNSPTestAccess::engineOf (processor);
}

// Runs the message thread's pending messages until done() holds; false after timeoutMs.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Until every queued load and restore has run and the messages they posted have been
// handled.
inline bool waitForLoader (CNSP& processor, int timeoutMs = 10000)
{
    if (! pumpUntil ([&processor] { return processor.isLoaderIdle(); }, timeoutMs))
        return false;
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    return true;
}

// One block as the plug-in wrappers call it: under the processor's callback lock, and with
// the outputs cleared instead while processing is suspended.
inline void processLikeAHost (CNSP& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedLock lock (processor.getCallbackLock());
    if (processor.isSuspended())
        buffer.clear();
    else
        processor.processBlock (buffer, midi);
}

// A block of 32 channels that starts note 60 at its first sample.
inline juce::AudioBuffer<float> playNote (CNSP& processor, int samples = 512)
{
    juce::AudioBuffer<float> buffer (32, samples);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processLikeAHost (processor, buffer, midi);
    return buffer;
}
}
