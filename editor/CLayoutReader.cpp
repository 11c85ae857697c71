#include "editor/CLayoutReader.h"

#include "editor/CLayoutLimits.h"
#include "editor/CLayoutPicture.h"
#include "editor/CLayoutTextGuard.h"
#include "editor/CLayoutValues.h"

#include <cmath>
#include <set>

namespace
{
std::optional<CLayoutControlKind> kindOf (const juce::String& elementName)
{
    static const std::pair<const char*, CLayoutControlKind> kinds[] {
        { "label", CLayoutControlKind::label },   { "keyboard", CLayoutControlKind::keyboard },
        { "knob", CLayoutControlKind::knob },     { "combo", CLayoutControlKind::combo },
        { "button", CLayoutControlKind::button }, { "fader", CLayoutControlKind::fader },
        { "meter", CLayoutControlKind::meter },
    };
    for (const auto& [name, kind] : kinds)
        if (elementName.equalsIgnoreCase (name))
            return kind;
    return std::nullopt;
}

bool namesPicture (CLayoutControlKind kind)
{
    return kind == CLayoutControlKind::knob || kind == CLayoutControlKind::button
        || kind == CLayoutControlKind::fader || kind == CLayoutControlKind::meter;
}

int readPosition (const juce::XmlElement& element, const char* name)
{
    constexpr int extent = layoutLimits::maximumPanelExtent;
    return juce::jlimit (-extent, extent, layoutValues::readInteger (element.getStringAttribute (name, "0")));
}

int readSize (const juce::XmlElement& element, const char* name)
{
    return juce::jlimit (0, layoutLimits::maximumPanelExtent, layoutValues::readInteger (element.getStringAttribute (name, "50")));
}

int readPanelSize (const juce::XmlElement& root, const char* name, int absent)
{
    if (! root.hasAttribute (name))
        return absent;
    return juce::jlimit (1, layoutLimits::maximumPanelExtent, layoutValues::readInteger (root.getStringAttribute (name)));
}

double readFontHeight (const juce::XmlElement& element)
{
    const double height = layoutValues::readNumber (element.getStringAttribute ("7", "12"));
    return std::isnan (height) ? 12.0 : juce::jlimit (0.1, 10000.0, height);
}

juce::Image findPicture (const juce::Array<juce::Image>& pictures, int id)
{
    for (const auto& picture : pictures)
        if (CLayoutPicture::idOf (picture) == id)
            return picture;
    return {};
}

void readPictures (const juce::XmlElement& images, juce::Array<juce::Image>& pictures, long long& pixelsLeft)
{
    for (const auto* element : images.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (pictures.size() >= layoutLimits::maximumPictures)
            return;

        const auto picture = CLayoutPicture::read (*element, pixelsLeft);
        if (picture.isValid())
        {
            pixelsLeft -= static_cast<long long> (picture.getWidth()) * picture.getHeight();
            pictures.add (picture);
        }
    }
}

// Attributes are read in a fixed order, which is also the order of the properties.
CLayoutControl readControl (const juce::XmlElement& element, CLayoutControlKind kind,
                            const juce::Array<juce::Image>& pictures)
{
    CLayoutControl control;
    control.kind = kind;
    auto& properties = control.properties;

    if (element.hasAttribute ("1"))
    {
        const int id = layoutValues::readInteger (element.getStringAttribute ("1"));
        properties.set ("1", id);
        if (namesPicture (kind))
            control.picture = findPicture (pictures, id);
    }

    control.bounds = { readPosition (element, "x"), readPosition (element, "y"),
                       readSize (element, "width"), readSize (element, "height") };

    if (kind == CLayoutControlKind::label && element.hasAttribute ("5"))
        properties.set ("5", layoutValues::readInteger (element.getStringAttribute ("5")));

    properties.set ("6", element.getStringAttribute ("6"));
    properties.set ("7", readFontHeight (element));

    if (element.hasAttribute ("4"))
        properties.set ("4", element.getStringAttribute ("4"));

    if (kind == CLayoutControlKind::button && element.hasAttribute ("10"))
    {
        const int note = layoutValues::readInteger (element.getStringAttribute ("10"));
        properties.set ("10", note == 0 ? 60 : note);
    }

    for (const int colourId : layoutValues::colourIds)
    {
        const auto key = layoutValues::colourKey (colourId);
        const auto text = element.getStringAttribute (key);
        if (text.isEmpty())
            continue;
        const auto colour = layoutValues::readColour (text);
        control.colours.emplace_back (colourId, colour);
        properties.set (key, layoutValues::colourText (colour));
    }

    properties.set ("8", element.getStringAttribute ("8"));
    properties.set ("3", layoutValues::readFlag (element.getStringAttribute ("3")));

    if (element.hasAttribute ("2"))
    {
        const auto text = element.getStringAttribute ("2");
        const int number = layoutValues::readInteger (text);
        if (number >= 0)
            properties.set ("2", number);
        else
            properties.set ("2", text);
    }

    if (element.hasAttribute ("9") && element.getStringAttribute ("9") != "-1")
        properties.set ("9", element.getStringAttribute ("9"));

    return control;
}

// A picture stays only while some control may show it.
void dropUnnamedPictures (CPlayerLayout& layout)
{
    std::set<int> named;
    for (const auto& control : layout.controls)
        if (namesPicture (control.kind) && control.properties.contains ("1"))
            named.insert (static_cast<int> (control.properties["1"]));

    layout.pictures.removeIf ([&named] (const juce::Image& picture)
                              { return named.count (CLayoutPicture::idOf (picture)) == 0; });
}

juce::String textFromBytes (std::string_view bytes)
{
    if (juce::CharPointer_UTF8::isValidString (bytes.data(), static_cast<int> (bytes.size())))
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));

    juce::MemoryOutputStream latin1;
    for (const char byte : bytes)
        latin1.appendUTF8Char (static_cast<unsigned char> (byte));
    return latin1.toUTF8();
}
}

std::optional<CPlayerLayout> CLayoutReader::read (const juce::String& text, CLayoutErrorReporter& reporter)
{
    if (const auto problem = CLayoutTextGuard::check (text); problem.isNotEmpty())
    {
        reporter.showLayoutError (formatErrorTitle, problem);
        return std::nullopt;
    }

    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();
    if (root == nullptr)
    {
        const auto error = document.getLastParseError();
        reporter.showLayoutError (formatErrorTitle, error.isNotEmpty() ? error : juce::String ("no element found"));
        return std::nullopt;
    }
    if (! root->getTagName().equalsIgnoreCase ("player"))
    {
        reporter.showLayoutError (noPlayerTitle, noPlayerMessage);
        return std::nullopt;
    }

    CPlayerLayout layout;
    layout.width = readPanelSize (*root, "width", 600);
    layout.height = readPanelSize (*root, "height", 250);
    layout.website = root->getStringAttribute ("website");

    long long pixelsLeft = layoutLimits::maximumLayoutPixels;
    for (const auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (element->getTagName().equalsIgnoreCase ("images"))
        {
            readPictures (*element, layout.pictures, pixelsLeft);
            continue;
        }

        const auto kind = kindOf (element->getTagName());
        if (! kind || (*kind == CLayoutControlKind::fader && ! element->hasAttribute ("1")))
            continue;
        if (layout.controls.size() < static_cast<size_t> (layoutLimits::maximumControls))
            layout.controls.push_back (readControl (*element, *kind, layout.pictures));
    }

    dropUnnamedPictures (layout);
    return layout;
}

std::optional<CPlayerLayout> CLayoutReader::readBytes (std::string_view bytes, CLayoutErrorReporter& reporter)
{
    if (const auto problem = CLayoutTextGuard::checkSize (bytes.size()); problem.isNotEmpty())
    {
        reporter.showLayoutError (formatErrorTitle, problem);
        return std::nullopt;
    }
    return read (textFromBytes (bytes), reporter);
}
