#pragma once

class RFader;

// Hears of a fader's value changes.
class RFaderDelegate
{
public:
    virtual ~RFaderDelegate() = default;

    // Message thread, after the fader's value changed; flag tells a change made with the
    // mouse apart from a programmatic one.
    virtual void faderValueChanged (RFader* fader, bool flag) = 0;
};
