#include "tools/render/NBlockTimer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

NBlockTimer::NBlockTimer (NRenderTarget& timedTarget, size_t capacity) : target (timedTarget), times (capacity)
{
}

void NBlockTimer::renderBlock (const std::vector<NBlockEvent>& events, float* const* outputs, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    target.renderBlock (events, outputs, frames);
    const auto end = std::chrono::steady_clock::now();
    ++rendered;
    if (timed < times.size())
        times[timed++] = std::chrono::duration_cast<std::chrono::nanoseconds> (end - start).count();
}

NBlockTimeSummary summarizeBlockTimes (std::span<const int64_t> nanoseconds, double periodNanoseconds)
{
    NBlockTimeSummary summary;
    summary.blocks = nanoseconds.size();
    if (nanoseconds.empty() || periodNanoseconds <= 0.0)
        return summary;
    std::vector<int64_t> sorted (nanoseconds.begin(), nanoseconds.end());
    std::sort (sorted.begin(), sorted.end());
    const auto at = [&sorted, periodNanoseconds] (double fraction) {
        const auto rank = static_cast<size_t> (std::ceil (fraction * static_cast<double> (sorted.size())));
        return static_cast<double> (sorted[std::clamp<size_t> (rank, 1, sorted.size()) - 1]) / periodNanoseconds;
    };
    summary.median = at (0.5);
    summary.percentile99 = at (0.99);
    summary.percentile999 = at (0.999);
    summary.maximum = static_cast<double> (sorted.back()) / periodNanoseconds;
    return summary;
}
