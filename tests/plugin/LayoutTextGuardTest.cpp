// The look over a layout text before it is parsed: nesting, references and declarations.
#include "editor/CLayoutLimits.h"
#include "editor/CLayoutTextGuard.h"

#include <gtest/gtest.h>

namespace
{
juce::String nested (int depth, const juce::String& inside = {})
{
    juce::String text;
    for (int i = 0; i < depth; ++i)
        text << "<e" << i << ">";
    text << inside;
    for (int i = depth; --i >= 0;)
        text << "</e" << i << ">";
    return text;
}

juce::String repeated (const juce::String& text, int times)
{
    return juce::String::repeatedString (text, times);
}
}

TEST (LayoutTextGuard, NestingIsCountedOnRealTagsOnly)
{
    const int limit = layoutLimits::maximumNesting;
    const auto markupLookalikes = repeated ("<a>", 200);

    const struct
    {
        juce::String text;
        bool accepted;
    } cases[] {
        { nested (limit), true },
        { nested (limit + 1), false },
        { nested (limit - 1, "<self/><self />"), true },
        { nested (limit - 1, "<deeper>"), true },                          // unterminated, still within the limit
        { nested (limit, "<deeper>"), false },
        { repeated ("<a/>", 10000), true },                                // siblings do not nest
        { nested (limit - 1, "<!--" + markupLookalikes + "-->"), true },
        { nested (limit - 1, "<![CDATA[" + markupLookalikes + "]]>"), true },
        { nested (limit - 1, "<x a='" + markupLookalikes + "' b=\"/>" + markupLookalikes + "\"/>"), true },
        { nested (limit - 1, "text with > and ' and \" in it"), true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<player  width = '1'\n height=\"2\" >< label/></player>", true },
        { repeated ("<a>", 60) + repeated ("</a>", 60) + repeated ("<b>", 60), true },   // closed levels count no more
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (CLayoutTextGuard::check (cases[i].text).isEmpty(), cases[i].accepted) << i << ": " << CLayoutTextGuard::check (cases[i].text);
}

TEST (LayoutTextGuard, WhatTheParserCouldMisreadIsRefused)
{
    const struct
    {
        juce::String text;
        const char* problem;
    } cases[] {
        { "<!DOCTYPE player><player/>", "declarations are not supported" },
        { "<player><!ELEMENT x ANY></player>", "declarations are not supported" },
        { "<player x=1/>", "attribute value not quoted" },
        { "<player x/>", "expected '=' after an attribute name" },
        { "<player \"x\"/>", "illegal character in a tag" },
        { "<player <label/>/>", "illegal character in a tag" },
        { "< >", "tag name missing" },
        { "<player>AT&T</player>", "malformed character reference" },
        { "<player><?pi?>text</player>", "processing instructions inside elements are not supported" },
        { "<player>&" + repeated ("<a>", 100) + ";</player>", "malformed character reference" },
        { "<player x='&#;'/>", "malformed character reference" },
        { "<player x='" + repeated ("&amp;", layoutLimits::maximumAttributeReferences + 1) + "'/>",
          "too many character references in an attribute" },
        { "<player x='" + repeated ("x", static_cast<int> (layoutLimits::maximumAttributeBytes) + 1) + "'/>",
          "attribute value too long" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CLayoutTextGuard::check (c.text), c.problem) << c.text.substring (0, 60);

    const juce::String accepted[] {
        "<player x='" + repeated ("&amp;", layoutLimits::maximumAttributeReferences) + "'/>",
        "<player x='&lt;&#60;&#x3C;&custom;'>&amp;&#10;</player>",
        "<player x='" + repeated ("x", static_cast<int> (layoutLimits::maximumAttributeBytes)) + "'/>",
        "<?xml version='1.0'?><?other " + repeated ("<a>", 100) + "?><player/>",
    };
    for (const auto& text : accepted)
        EXPECT_EQ (CLayoutTextGuard::check (text), "") << text.substring (0, 60);
}

TEST (LayoutTextGuard, SizeIsCheckedBeforeAnythingElse)
{
    EXPECT_EQ (CLayoutTextGuard::checkSize (layoutLimits::maximumTextBytes), "");
    EXPECT_EQ (CLayoutTextGuard::checkSize (layoutLimits::maximumTextBytes + 1), "the layout is too large");
}
