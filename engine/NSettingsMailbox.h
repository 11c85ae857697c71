#pragma once

#include "engine/NBiquad.h"
#include "instrument/NBalance.h"
#include "instrument/NInstrumentSettings.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <type_traits>

// What the render takes from the settings record: the balance gains, the LFO's
// increment and shape and the master filter's coefficients (both sections alike).
struct NDerivedSettings
{
    NBalance balance { 1.0f, 1.0f };
    int32_t lfoIncrement = 0;
    int32_t lfoShape = NLfoShape::triangle;
    int32_t filterDesigned = 0;   // 0: the filters keep the coefficients they have
    NBiquadCoefficients filter;
};

static_assert (std::is_trivially_copyable_v<NDerivedSettings> && sizeof (NDerivedSettings) % 4 == 0);

// Hands the latest NDerivedSettings from any number of threads to the audio thread with
// no lock and no wait on either side.
//
// Publishers: one at a time writes the slot, between two steps of a sequence number;
// a publisher that finds another at work leaves its request to it, and the one at work
// derives again after it finishes, so the last snapshot published is derived after
// every request made. The audio thread reads the slot between two looks at the
// sequence number and takes it only when both looks agree and are even: a snapshot
// being written is left for the next block, never read half old, half new.
class NSettingsMailbox
{
public:
    // [any] The audio thread included; never waits. derive () is called on this thread,
    // or on the publisher at work, to make the snapshot.
    template <class Derive>
    void publish (Derive derive)
    {
        requests.fetch_add (1);
        while (requests.load() != 0 && ! publishing.exchange (true))
        {
            if (requests.exchange (0) != 0)
                write (derive());
            publishing.store (false);
        }
    }

    // [any] The taker: the render, or the engine's constructor before any render runs;
    // never waits. When a whole snapshot newer than taken is in the slot, copies it to
    // out, sets taken to its sequence number and answers true.
    bool takeNewer (uint32_t& taken, NDerivedSettings& out) const
    {
        const uint32_t before = sequence.load (std::memory_order_acquire);
        if (before == taken || (before & 1u) != 0)
            return false;
        std::array<uint32_t, wordCount> copy;
        for (size_t i = 0; i < wordCount; ++i)
            copy[i] = words[i].load (std::memory_order_acquire);
        if (sequence.load (std::memory_order_relaxed) != before)
            return false;
        out = std::bit_cast<NDerivedSettings> (copy);
        taken = before;
        return true;
    }

    // [any] The sequence number of the last whole snapshot, or odd while one is being
    // written. A record read after an even value is at least as new as that snapshot.
    uint32_t publishedSequence() const { return sequence.load (std::memory_order_acquire); }

private:
    static constexpr size_t wordCount = sizeof (NDerivedSettings) / 4;

    // The publisher at work only.
    void write (const NDerivedSettings& derived)
    {
        const auto copy = std::bit_cast<std::array<uint32_t, wordCount>> (derived);
        const uint32_t start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);
        // Each word's release keeps the odd sequence number ahead of it: a reader that
        // sees a new word then sees the number moved.
        for (size_t i = 0; i < wordCount; ++i)
            words[i].store (copy[i], std::memory_order_release);
        sequence.store (start + 2, std::memory_order_release);
    }

    std::atomic<uint32_t> requests { 0 };
    std::atomic<bool> publishing { false };
    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<uint32_t>, wordCount> words {};
};
