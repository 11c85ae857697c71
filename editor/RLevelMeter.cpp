/*
 * Holds one level in dB that setLevel raises and the driver's ticks lower through fall. Painting
 * turns it into a darkness fraction that either cuts the picture from the top or fades all of it.
 * The driver keeps a raw pointer to the meter from construction until the destructor removes it.
 */
#include "editor/RLevelMeter.h"

#include "editor/RLevelMeterDriver.h"

#include <cmath>

RLevelMeter::RLevelMeter (const juce::Image& meterPicture)
    : picture (meterPicture)
{
    setOpaque (false);
    setSize (picture.getWidth(), picture.getHeight());
    RLevelMeterDriver::instance().add (this);
}

RLevelMeter::~RLevelMeter()
{
    // The driver may already be gone when meters outlive the framework's shutdown.
    if (auto* driver = RLevelMeterDriver::getInstanceWithoutCreating())
        driver->remove (this);
}

void RLevelMeter::setLevel (float dB)
{
    if (std::isfinite (dB) && dB > level)
    {
        level = dB;
        repaint();
    }
}

void RLevelMeter::setLampMode (bool on)
{
    lampMode = on;
    repaint();
}

void RLevelMeter::fall()
{
    // The test comes before the step, so the level can rest below the floor: -30 becomes -31 and
    // stays there.
    if (level >= floor)
    {
        level -= 1.0f;
        repaint();
    }
}

float RLevelMeter::darkness() const
{
    // Levels above 0 dB count as full scale, not as a dimmer meter.
    return juce::jlimit (0.0f, 1.0f, level / floor);
}

void RLevelMeter::paint (juce::Graphics& g)
{
    if (! picture.isValid())
        return;

    const float dark = darkness();
    if (lampMode)
    {
        g.setOpacity (1.0f - dark);
        g.drawImageAt (picture, 0, 0);
        return;
    }

    const int width = picture.getWidth();
    const int height = picture.getHeight();
    // At -15 dB darkness is 0.5, so a picture 100 rows high is drawn from row 50 down.
    const int firstLit = static_cast<int> (static_cast<float> (height) * dark);
    if (firstLit < height)
        g.drawImage (picture, 0, firstLit, width, height - firstLit, 0, firstLit, width, height - firstLit);
}
