#include "engine/NLFO.h"

#include "instrument/NInstrumentSettings.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr float defaultSampleRate = 44100.0f;
constexpr float defaultRateHz = 3.0f;
constexpr double phaseUnitsPerCycle = 4294967296.0;   // 2^32
constexpr int halfTable = NLFO::tableSize / 2;
constexpr int quarterTable = NLFO::tableSize / 4;

// Entry i of one cycle for i = 0..tableSize. Index tableSize is the guard that the last
// table step interpolates towards: the start of the next cycle (for Sin, sin 2 pi).
float triangleEntry (int i)
{
    const int k = i % quarterTable;
    switch ((i % NLFO::tableSize) / quarterTable)
    {
        case 0:  return static_cast<float> (k) / quarterTable;
        case 1:  return static_cast<float> (quarterTable - k) / quarterTable;
        case 2:  return static_cast<float> (-k) / quarterTable;
        default: return static_cast<float> (k - quarterTable) / quarterTable;
    }
}

float sinEntry (int i)
{
    return static_cast<float> (std::sin (2.0 * std::numbers::pi * i / NLFO::tableSize));
}

float sawEntry (int i)
{
    return 2.0f * static_cast<float> (i % NLFO::tableSize) / (NLFO::tableSize - 1) - 1.0f;
}

float squareEntry (int i)
{
    return i % NLFO::tableSize < halfTable ? 1.0f : -1.0f;
}

float exponentEntry (int i)
{
    const float eMinusOne = std::exp (1.0f) - 1.0f;   // in single precision, as the shape is defined
    const int wrapped = i % NLFO::tableSize;
    const int b = wrapped < halfTable ? wrapped : NLFO::tableSize - wrapped;
    return 2.0f * (std::exp (static_cast<float> (b) / halfTable) - 1.0f) / eMinusOne - 1.0f;
}

// Computed in double and limited to the int32 range: a huge rate or a tiny sample rate
// then runs at the fastest representable rate instead of overflowing; NaN stops the LFO.
int32_t incrementAt (float hertz, float sampleRate)
{
    const double units = std::trunc (static_cast<double> (hertz) / sampleRate * phaseUnitsPerCycle);
    if (std::isnan (units))
        return 0;
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t> (units < lowest ? lowest : (units > highest ? highest : units));
}
} // namespace

NLFO::NLFO()
{
    setShape (NLfoShape::triangle);
    setRate (defaultRateHz);
}

void NLFO::setSampleRate (float newRate)
{
    rate.store (newRate > 0.0f ? newRate : defaultSampleRate, std::memory_order_relaxed);
}

void NLFO::setRate (float hertz)
{
    setIncrement (incrementFor (hertz));
}

int32_t NLFO::incrementFor (float hertz) const
{
    return incrementAt (hertz, sampleRate());
}

void NLFO::setIncrement (int32_t increment)
{
    phaseIncrement.store (increment, std::memory_order_relaxed);
}

void NLFO::setShape (int shape)
{
    float (*entry) (int) = nullptr;
    switch (shape)
    {
        case NLfoShape::triangle: entry = triangleEntry; break;
        case NLfoShape::sine: entry = sinEntry; break;
        case NLfoShape::saw: entry = sawEntry; break;
        case NLfoShape::square: entry = squareEntry; break;
        case NLfoShape::exponent: entry = exponentEntry; break;
        default: return;
    }
    for (int i = 0; i <= tableSize; ++i)
        table[i].store (entry (i), std::memory_order_relaxed);
}

float NLFO::nextValue()
{
    const uint32_t index = currentPhase >> 24;
    const float fraction = static_cast<float> (currentPhase & 0xFFFFFFu) * (1.0f / 16777216.0f);
    const float value = (1.0f - fraction) * table[index].load (std::memory_order_relaxed)
                      + fraction * table[index + 1].load (std::memory_order_relaxed);
    currentPhase += static_cast<uint32_t> (phaseIncrement.load (std::memory_order_relaxed));
    return value;
}

float NLFO::sampleRate() const
{
    return rate.load (std::memory_order_relaxed);
}

int32_t NLFO::increment() const
{
    return phaseIncrement.load (std::memory_order_relaxed);
}

uint32_t NLFO::phase() const
{
    return currentPhase;
}

float NLFO::tableEntry (int index) const
{
    const int clamped = index < 0 ? 0 : (index > tableSize ? tableSize : index);
    return table[clamped].load (std::memory_order_relaxed);
}
