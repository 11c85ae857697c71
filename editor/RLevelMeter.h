#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A level meter drawn from a picture: the lit part grows from the bottom with the level,
// or, in lamp mode, the whole picture lights with it. The process's RLevelMeterDriver
// lets it fall by 1 dB every 50 ms; setLevel raises it. Message thread.
class RLevelMeter : public juce::Component
{
public:
    // Message thread. Sized to the picture, registered with the driver, level 0 dB.
    explicit RLevelMeter (const juce::Image& picture);
    ~RLevelMeter() override;

    // Message thread. Raises the level to dB when that is higher; values that are not
    // finite are ignored.
    void setLevel (float dB);
    float getLevel() const noexcept { return level; }

    // Message thread.
    void setLampMode (bool on);

    // Message thread, from the driver: one step of the fall, while at or above the floor.
    void fall();

    // How unlit the meter is: 0 at 0 dB and above, 1 at the floor and below.
    float darkness() const;

    void paint (juce::Graphics& g) override;

private:
    juce::Image picture;
    bool lampMode = false;
    float floor = -30.0f;
    float level = 0.0f;
};
