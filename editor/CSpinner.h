#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A busy indicator: a ring of twelve dim petals over which a lit petal moves every
// 75 ms, each lit petal fading out behind it. It animates only while visible. The ring is
// drawn once into a cached image; the moving head is a short-lived child. Message thread.
class CSpinner : public juce::Component,
                 public juce::Timer
{
public:
    static constexpr int tickMilliseconds = 75;
    static constexpr int fadeMilliseconds = 500;

    CSpinner();

    // The petal positions as fractions of a turn: 0, 0.0833, ... while at most 1.
    const std::vector<float>& getPositions() const noexcept { return positions; }
    int getPosition() const noexcept { return position; }

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    juce::AffineTransform rotationAt (float turns) const;

    float petalWidth = 0.0f;
    float petalLength = 0.0f;
    float petalX = 0.0f;
    float petalY = 0.0f;
    juce::Path petalPath;
    int position = 0;
    std::vector<float> positions;
};
