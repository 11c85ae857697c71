// The built-in player layout, read with the same XML parser the panel uses.
#include "instrument/NDefaultLayout.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
struct ExpectedControl
{
    const char* element;
    int x, y, width, height;
    std::vector<std::pair<const char*, const char*>> others;   // in document order
};

const char* const outline = "16782198";
const char* const fill = "16782197";

const std::vector<ExpectedControl> expectedControls {
    { "label", 173, 62, 286, 21, { { "8", "" }, { "2", "1" }, { "16777957", "ffffffff" } } },
    { "label", 149, 82, 317, 23, { { "8", "" }, { "2", "2" }, { "16777957", "ffffffff" } } },
    { "keyboard", 9, 180, 574, 60, { { "4", "36,95" } } },
    { "knob", 75, 123, 40, 40, { { "2", "101" }, { outline, "66dfc4c4" }, { fill, "7fdadadc" } } },
    { "knob", 148, 124, 40, 40, { { "2", "102" }, { outline, "66dfc4c4" }, { fill, "7fdadadc" } } },
    { "knob", 222, 123, 40, 40, { { "2", "103" }, { outline, "66dfc4c4" }, { fill, "7fdadadc" } } },
    { "knob", 309, 124, 40, 40, { { "2", "104" }, { outline, "66dfc4c4" }, { fill, "7fdadadc" } } },
    { "knob", 393, 124, 40, 40, { { "2", "2" }, { outline, "66dfc4c4" }, { fill, "7fdadadc" } } },
    { "knob", 477, 124, 40, 40, { { "2", "3" }, { outline, "66dfc4c4" }, { fill, "7fdadadc" } } },
    { "button", 471, 82, 24, 22, { { "2", "9" }, { "1", "0" } } },
    { "meter", 479, 67, 2, 14, { { "2", "1" } } },
    { "meter", 485, 67, 2, 14, { { "2", "2" } } },
};
}

TEST (DefaultLayout, IsAPlayerOf593By242WithAnEmptyImageListAndTheBuiltInControls)
{
    const juce::String text (defaultLayoutXml.data(), defaultLayoutXml.size());
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)"));

    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();
    ASSERT_NE (root, nullptr) << document.getLastParseError();

    EXPECT_EQ (root->getTagName(), "player");
    ASSERT_EQ (root->getNumAttributes(), 2);
    EXPECT_EQ (root->getAttributeName (0), "width");
    EXPECT_EQ (root->getAttributeValue (0), "593");
    EXPECT_EQ (root->getAttributeName (1), "height");
    EXPECT_EQ (root->getAttributeValue (1), "242");

    ASSERT_EQ (root->getNumChildElements(), int (expectedControls.size()) + 1);
    const auto* images = root->getChildElement (0);
    EXPECT_EQ (images->getTagName(), "images");
    EXPECT_EQ (images->getNumChildElements(), 0);
    EXPECT_EQ (images->getAllSubText().trim(), "");

    for (size_t i = 0; i < expectedControls.size(); ++i)
    {
        const auto& expected = expectedControls[i];
        const auto* element = root->getChildElement (int (i) + 1);
        SCOPED_TRACE ("control " + std::to_string (i) + " " + expected.element);

        EXPECT_EQ (element->getTagName(), expected.element);
        std::vector<std::pair<juce::String, juce::String>> attributes;
        for (int a = 0; a < element->getNumAttributes(); ++a)
            attributes.emplace_back (element->getAttributeName (a), element->getAttributeValue (a));

        std::vector<std::pair<juce::String, juce::String>> wanted {
            { "x", juce::String (expected.x) }, { "y", juce::String (expected.y) },
            { "width", juce::String (expected.width) }, { "height", juce::String (expected.height) } };
        for (const auto& [name, value] : expected.others)
            wanted.emplace_back (name, value);

        EXPECT_EQ (attributes, wanted);
    }
}
