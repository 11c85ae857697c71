#include "engine/NReverb.h"

#include "engine/NDenormal.h"

#include <algorithm>

namespace
{
constexpr std::array<int, NReverb::combCount> combLengths { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr std::array<int, NReverb::allPassCount> allPassLengths { 556, 441, 341, 225 };   // processing order
constexpr int stereoSpread = 23;   // the right channel's delays are this much longer

static_assert (combLengths.back() + stereoSpread <= NCombFilter::maxLength);
static_assert (allPassLengths.front() + stereoSpread <= NAllPassFilter::maxLength);

template <typename Filters, typename Lengths>
void setLengths (Filters& filters, const Lengths& lengths, int extra)
{
    for (size_t i = 0; i < filters.size(); ++i)
        filters[i].setLength (lengths[i] + extra);
}

template <typename Filters>
float sumOfCombs (Filters& combs, float input)
{
    float sum = 0.0f;
    for (auto& comb : combs)
        sum += comb.process (input);
    return sum;
}

template <typename Filters>
bool allAtRest (const Filters& filters)
{
    return std::all_of (filters.begin(), filters.end(), [] (const auto& filter) { return filter.isAtRest(); });
}

template <typename Filters>
float throughAllPasses (Filters& allPasses, float signal)
{
    for (auto& allPass : allPasses)
        signal = allPass.process (signal);
    return signal;
}
} // namespace

NReverb::NReverb()
{
    setLengths (combsLeft, combLengths, 0);
    setLengths (combsRight, combLengths, stereoSpread);
    setLengths (allPassesLeft, allPassLengths, 0);
    setLengths (allPassesRight, allPassLengths, stereoSpread);
    update();
}

void NReverb::setWet (float value) { wet = value; }
void NReverb::setWidth (float value) { width = value; }
void NReverb::setDamp (float value) { damp = value; }
void NReverb::setRoomSize (float value) { roomSize = value; }

void NReverb::update()
{
    wet1 = wet * (width / 2.0f + 0.5f);
    wet2 = wet * (1.0f - width) / 2.0f;
    for (auto* combs : { &combsLeft, &combsRight })
        for (auto& comb : *combs)
        {
            comb.setFeedback (roomSize);
            comb.setDamp (damp);
        }
}

void NReverb::process (float leftIn, float rightIn, float& leftWet, float& rightWet)
{
    knownAtRest = false;
    const float input = (leftIn + rightIn) * gain;
    const float outLeft = throughAllPasses (allPassesLeft, sumOfCombs (combsLeft, input));
    const float outRight = throughAllPasses (allPassesRight, sumOfCombs (combsRight, input));
    // The last steps of a decaying tail can still round into the denormal range; flushed
    // here, they never reach the engine's mix or the host.
    leftWet = flushDenormal (outLeft * wet1 + outRight * wet2);
    rightWet = flushDenormal (outRight * wet1 + outLeft * wet2);
}

bool NReverb::isAtRest()
{
    // A decaying tail comes to exact zeros: every read is flushed of denormals.
    if (! knownAtRest)
        knownAtRest = allAtRest (combsLeft) && allAtRest (combsRight) && allAtRest (allPassesLeft) && allAtRest (allPassesRight);
    return knownAtRest;
}
