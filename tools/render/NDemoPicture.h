#pragma once

#include <cstdint>
#include <vector>

// A picture drawn from nothing for the demo instrument's panel: a gradient, boxes with
// rounded, smoothed corners in translucent colours, and the PNG file of the result.
// Colours are ARGB, as the player layout writes them. Main thread; allocates.
class NDemoPicture
{
public:
    struct Box
    {
        int x, y, width, height;
    };

    NDemoPicture (int width, int height);

    // Every pixel, from top at the first row to bottom at the last.
    void fillVerticalGradient (uint32_t top, uint32_t bottom);
    // The box blended over what is there; its corners rounded by cornerRadius pixels.
    void fillBox (Box box, uint32_t colour, float cornerRadius = 0.0f);

    // The PNG file of the picture; empty when the encoder fails.
    std::vector<uint8_t> pngBytes() const;

private:
    void blend (int x, int y, uint32_t colour, float coverage);

    int width, height;
    std::vector<uint8_t> rgba;   // four bytes a pixel, row by row
};
