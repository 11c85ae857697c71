#pragma once

// The peak-level slots the audio thread raises and the editor's meters read and reset:
// one per output channel, then the loudest of all left and of all right channels.
struct CLevelSlots
{
    static constexpr int channelSlots = 32;   // sixteen stereo outputs
    static constexpr int allLeft = channelSlots;
    static constexpr int allRight = channelSlots + 1;
    static constexpr int count = channelSlots + 2;
};
