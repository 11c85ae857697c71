#include "tools/render/NDemoPanel.h"

#include "tools/render/NDemoPicture.h"

#include <iomanip>
#include <sstream>

namespace
{
using Box = NDemoPicture::Box;

constexpr int panelWidth = 640, panelHeight = 300;
constexpr int knobSize = 48;

// Colours of the panel, ARGB.
constexpr uint32_t backgroundTop = 0xFF263142, backgroundBottom = 0xFF10151D;
constexpr uint32_t cardEdge = 0xFF34445A, cardFace = 0xFF1A2230;
constexpr uint32_t fieldEdge = 0xFF3A4A60, fieldFace = 0xFF0B1017;
constexpr uint32_t knobWell = 0xFF0F151E;
constexpr uint32_t captionText = 0xFFC8D4E6, titleText = 0xFF8FB0D8, nameText = 0xFFFFFFFF;
constexpr uint32_t knobFill = 0xFF6FA3E0, knobOutline = 0xFF8FA3BD;
constexpr uint32_t buttonFace = 0xFFC8D4E6;
constexpr uint32_t meterGreen = 0xFF3CD070, meterYellow = 0xFFE0D040, meterRed = 0xFFE04040;

// Control numbers of the player (the editor's table of them).
namespace number
{
constexpr int glide = 1, gain = 2, pan = 3, lfoRate = 4, lfoDepth = 5, reverb = 6, cutoff = 10;
constexpr int voiceModeCombo = 3, lfoTargetCombo = 5, filterTypeCombo = 7;
constexpr int instrumentMenu = 1, groupMenu = 2, previousInstrument = 4, nextInstrument = 5, previousGroup = 6,
              nextGroup = 7, information = 8, allNotesOff = 9;
constexpr int instrumentName = 1, currentGroup = 2;
constexpr int leftLevel = 1, rightLevel = 2;
}

// Colour attributes: a JUCE colour id + 100.
namespace colourKey
{
constexpr const char* labelText = "16777957";
constexpr const char* knobOutline = "16782198";
constexpr const char* knobFill = "16782197";
constexpr const char* buttonFace = "16777572";
constexpr const char *comboText = "16779876", *comboOutline = "16780388", *comboButton = "16780644",
                      *comboArrow = "16780900", *comboBackground = "16780132";
constexpr const char *whiteKeys = "16797796", *blackKeys = "16797797", *keyUnderMouse = "16797799",
                      *keyDown = "16797800", *keyLines = "16797798";
}

constexpr int centredLeft = 33, centred = 36, centredRight = 34;   // juce::Justification flags

std::string hex (uint32_t colour)
{
    std::ostringstream text;
    text << std::hex << std::setw (8) << std::setfill ('0') << colour;
    return text.str();
}

std::string escaped (const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string (1, c);
    return out;
}

// A picture file in the base-64 text form of the framework's memory blocks: the byte count,
// a ".", then one character for every six bits, least significant bit first.
std::string base64Form (const std::vector<uint8_t>& bytes)
{
    static constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string text = std::to_string (bytes.size()) + ".";
    const size_t bits = bytes.size() * 8;
    for (size_t first = 0; first < bits; first += 6)
    {
        int value = 0;
        for (size_t bit = first; bit < first + 6 && bit < bits; ++bit)
            value |= ((bytes[bit / 8] >> (bit % 8)) & 1) << (bit - first);
        text += alphabet[value];
    }
    return text;
}

class LayoutText
{
public:
    LayoutText()
    {
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player width=\"" << panelWidth << "\" height=\"" << panelHeight << "\">\n";
    }

    void picture (int id, const std::vector<uint8_t>& png)
    {
        text << "  <images><" << id << ">" << base64Form (png) << "</" << id << "></images>\n";
    }

    // One control element with its box and further attributes, written as name="value".
    void control (const char* element, Box box, const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        text << "  <" << element << " x=\"" << box.x << "\" y=\"" << box.y << "\" width=\"" << box.width << "\" height=\""
             << box.height << "\"";
        for (const auto& [name, value] : attributes)
            text << " " << name << "=\"" << escaped (value) << "\"";
        text << "/>\n";
    }

    void caption (Box box, const std::string& words, uint32_t colour = captionText, int justification = centred, int height = 12)
    {
        control ("label", box, { { "5", std::to_string (justification) }, { "7", std::to_string (height) }, { "8", words },
                                 { colourKey::labelText, hex (colour) } });
    }

    void knob (Box box, int controlNumber, const std::string& name)
    {
        control ("knob", box, { { "2", std::to_string (controlNumber) }, { colourKey::knobOutline, hex (knobOutline) },
                                { colourKey::knobFill, hex (knobFill) } });
        caption ({ box.x - 12, box.y + box.height + 2, box.width + 24, 14 }, name);
    }

    void button (Box box, int controlNumber, const std::string& words)
    {
        control ("button", box, { { "2", std::to_string (controlNumber) }, { "8", words }, { colourKey::buttonFace, hex (buttonFace) } });
    }

    void combo (Box box, int controlNumber)
    {
        control ("combo", box, { { "2", std::to_string (controlNumber) }, { colourKey::comboText, hex (captionText) },
                                 { colourKey::comboOutline, hex (fieldEdge) }, { colourKey::comboButton, hex (cardEdge) },
                                 { colourKey::comboArrow, hex (captionText) }, { colourKey::comboBackground, hex (fieldFace) } });
    }

    std::string finished()
    {
        text << "</player>\n";
        return text.str();
    }

private:
    std::ostringstream text;
};

// The edge and face of a raised card or a sunken field.
void framedBox (NDemoPicture& picture, Box box, uint32_t edge, uint32_t face, float radius)
{
    picture.fillBox (box, edge, radius);
    picture.fillBox ({ box.x + 1, box.y + 1, box.width - 2, box.height - 2 }, face, radius - 1.0f);
}

// The meters' picture: segments lit green, then yellow, then red towards the top, with
// dark gaps; a meter shows its lower part up to the level.
std::vector<uint8_t> meterPicture (Box meter)
{
    NDemoPicture picture (meter.width, meter.height);
    constexpr int segment = 4;   // three rows lit, one dark
    const int segments = meter.height / segment;
    for (int i = 0; i < segments; ++i)
        picture.fillBox ({ 0, i * segment, meter.width, segment - 1 }, i < 2 ? meterRed : i < 5 ? meterYellow : meterGreen);
    return picture.pngBytes();
}

struct Section
{
    const char* title;
    Box card;
};

// The instrument and group rows: a caption, a field showing the name (a click on it opens
// its menu), step buttons and the menu's button.
void menuRow (LayoutText& layout, NDemoPicture& picture, int y, const char* title, int nameNumber, int previousNumber,
              int nextNumber, int menuNumber, const char* menuText)
{
    layout.caption ({ 10, y, 88, 24 }, title, captionText, centredRight, 13);
    const Box field { 104, y, 300, 24 };
    framedBox (picture, field, fieldEdge, fieldFace, 4.0f);
    layout.control ("label", { field.x + 6, y, field.width - 8, 24 },
                    { { "5", std::to_string (centredLeft) }, { "7", "15" }, { "8", "" }, { "2", std::to_string (nameNumber) },
                      { colourKey::labelText, hex (nameText) } });
    layout.button ({ 410, y, 28, 24 }, previousNumber, "<");
    layout.button ({ 442, y, 28, 24 }, nextNumber, ">");
    layout.button ({ 474, y, 96, 24 }, menuNumber, menuText);
}

void section (LayoutText& layout, NDemoPicture& picture, const Section& s)
{
    framedBox (picture, s.card, cardEdge, cardFace, 7.0f);
    layout.caption ({ s.card.x + 10, s.card.y + 3, s.card.width - 20, 16 }, s.title, titleText, centredLeft, 11);
}

void knobWithWell (LayoutText& layout, NDemoPicture& picture, int x, int y, int controlNumber, const std::string& name)
{
    picture.fillBox ({ x - 2, y - 2, knobSize + 4, knobSize + 4 }, knobWell, knobSize * 0.5f + 2.0f);
    layout.knob ({ x, y, knobSize, knobSize }, controlNumber, name);
}
} // namespace

NDemoPanel demoPanel (uint32_t instrumentColour)
{
    LayoutText layout;
    NDemoPicture picture (panelWidth, panelHeight);
    picture.fillVerticalGradient (backgroundTop, backgroundBottom);

    const Box meterLeft { 204, 104, 8, 64 }, meterRight { 216, 104, 8, 64 };
    constexpr int meterPictureId = 1;
    layout.picture (meterPictureId, meterPicture (meterLeft));

    menuRow (layout, picture, 10, "Instrument", number::instrumentName, number::previousInstrument, number::nextInstrument,
             number::instrumentMenu, "Instruments...");
    layout.button ({ 576, 10, 54, 24 }, number::information, "Info");
    menuRow (layout, picture, 40, "Group", number::currentGroup, number::previousGroup, number::nextGroup, number::groupMenu,
             "Groups...");
    layout.button ({ 576, 40, 54, 24 }, number::allNotesOff, "All off");
    picture.fillBox ({ 0, 72, panelWidth, 2 }, instrumentColour);

    constexpr int cardTop = 82, cardHeight = 114, knobTop = 104, comboTop = 172;
    section (layout, picture, { "OUTPUT", { 10, cardTop, 224, cardHeight } });
    knobWithWell (layout, picture, 22, knobTop, number::gain, "Gain");
    knobWithWell (layout, picture, 82, knobTop, number::pan, "Pan");
    knobWithWell (layout, picture, 142, knobTop, number::reverb, "Reverb");
    for (const auto& [meter, slot] : { std::pair { meterLeft, number::leftLevel }, std::pair { meterRight, number::rightLevel } })
    {
        picture.fillBox ({ meter.x - 1, meter.y - 1, meter.width + 2, meter.height + 2 }, fieldFace, 1.0f);
        layout.control ("meter", meter, { { "1", std::to_string (meterPictureId) }, { "2", std::to_string (slot) } });
    }
    layout.caption ({ 194, comboTop, 40, 14 }, "Level");

    section (layout, picture, { "FILTER", { 242, cardTop, 112, cardHeight } });
    knobWithWell (layout, picture, 274, knobTop, number::cutoff, "Cutoff");
    layout.combo ({ 250, comboTop, 96, 20 }, number::filterTypeCombo);

    section (layout, picture, { "LFO", { 362, cardTop, 160, cardHeight } });
    knobWithWell (layout, picture, 382, knobTop, number::lfoRate, "Rate");
    knobWithWell (layout, picture, 454, knobTop, number::lfoDepth, "Depth");
    layout.combo ({ 370, comboTop, 144, 20 }, number::lfoTargetCombo);

    section (layout, picture, { "GLIDE", { 530, cardTop, 100, cardHeight } });
    knobWithWell (layout, picture, 556, knobTop, number::glide, "Time");
    layout.combo ({ 538, comboTop, 84, 20 }, number::voiceModeCombo);

    // Five octaves from C2 (note 36), sixteen pixels a white key.
    const Box keyboard { 32, 206, 576, 86 };
    framedBox (picture, { keyboard.x - 6, keyboard.y - 4, keyboard.width + 12, keyboard.height + 8 }, cardEdge, fieldFace, 5.0f);
    layout.control ("keyboard", keyboard,
                    { { "4", "36,96" }, { colourKey::whiteKeys, hex (0xFFF2F4F7) }, { colourKey::blackKeys, hex (0xFF141A22) },
                      { colourKey::keyUnderMouse, hex ((instrumentColour & 0x00FFFFFFu) | 0x40000000u) },
                      { colourKey::keyDown, hex ((instrumentColour & 0x00FFFFFFu) | 0xC0000000u) },
                      { colourKey::keyLines, hex (0xFF3A4350) } });

    return { layout.finished(), picture.pngBytes() };
}
