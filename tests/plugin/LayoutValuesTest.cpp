// How layout attribute values read.
#include "editor/CLayoutValues.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct IntegerCase { const char* text; int expected; };

const IntegerCase integerCases[] {
    { "36", 36 }, { "36,95", 36 }, { "  \t\n42", 42 }, { "+7", 7 }, { "-5", -5 }, { "- 5", 0 },
    { "abc", 0 }, { "", 0 }, { "12abc", 12 }, { "0x10", 0 }, { "007", 7 },
    { "99999999999999999999", 2147483647 }, { "-99999999999999999999", -2147483647 - 1 },
    { "2147483647", 2147483647 }, { "-2147483648", -2147483647 - 1 },
};

struct FlagCase { const char* text; bool expected; };

const FlagCase flagCases[] {
    { "1", true }, { "true", true }, { "True", true }, { "yes", true }, { "Y", true }, { "  t", true },
    { "0", false }, { "false", false }, { "no", false }, { "", false }, { "on", false }, { "-1", false },
    { "11", true }, { "x1", false },
};

struct ColourCase { const char* text; juce::uint32 argb; const char* kept; };

const ColourCase colourCases[] {
    { "ffffffff", 0xFFFFFFFF, "ffffffff" },
    { "7fdadadc", 0x7FDADADC, "7fdadadc" },
    { "80ff0000", 0x80FF0000, "80ff0000" },
    { "ff0000", 0x00FF0000, "ff0000" },          // six digits: no alpha, so transparent
    { "#FF-00 ff:00", 0xFF00FF00, "ff00ff00" },  // non-hex characters are skipped
    { "0000000a", 0x0000000A, "a" },             // kept without leading zeros
    { "", 0, "0" },
    { "zz", 0, "0" },
};

struct KeyRangeCase { const char* text; int low, high; };

const KeyRangeCase keyRangeCases[] {
    { "36,95", 36, 95 }, { " 0 , 127 ", 0, 127 }, { "-5,300", 0, 127 },
    { "60", 0, 60 },         // no comma: the high note reads 0, and the range is turned round
    { "90,30", 30, 90 }, { "48,60,72", 48, 60 }, { "", 0, 0 },
};
}

TEST (LayoutValues, IntegersReadLikeAtoiAndSaturate)
{
    for (const auto& c : integerCases)
        EXPECT_EQ (layoutValues::readInteger (c.text), c.expected) << '"' << c.text << '"';
}

TEST (LayoutValues, FlagsAreTrueForLeadingOneTOrY)
{
    for (const auto& c : flagCases)
        EXPECT_EQ (layoutValues::readFlag (c.text), c.expected) << '"' << c.text << '"';
}

TEST (LayoutValues, NumbersReadDecimalFractions)
{
    EXPECT_DOUBLE_EQ (layoutValues::readNumber ("12"), 12.0);
    EXPECT_DOUBLE_EQ (layoutValues::readNumber ("14.5"), 14.5);
    EXPECT_DOUBLE_EQ (layoutValues::readNumber (" -0.25"), -0.25);
    EXPECT_DOUBLE_EQ (layoutValues::readNumber ("abc"), 0.0);
}

// The fuzzer found a font height whose exponent overflowed the framework's int while read.
TEST (LayoutValues, ANumberWithALongExponentIsHeldAtInfinityOrZeroNotOverflowed)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct { const char* text; double expected; } cases[] {
        { "7E777777777777777777777", infinity },
        { "-7e+777777777777777777777", -infinity },
        { "7e-777777777777777777777", 0.0 },
        { "14.5e00000000000000000000001", 145.0 },
        { "+.5e1", 5.0 },
        { "5e", 5.0 },   // no exponent digits: the number ends before the e
        { "0x10", 0.0 },
        { "inf", infinity },
    };
    for (const auto& c : cases)
        EXPECT_EQ (layoutValues::readNumber (c.text), c.expected) << c.text;
}

TEST (LayoutValues, ColoursAreArgbHexSkippingOtherCharactersAndKeptAsShortLowercaseHex)
{
    for (const auto& c : colourCases)
    {
        const auto colour = layoutValues::readColour (c.text);
        EXPECT_EQ (colour.getARGB(), c.argb) << '"' << c.text << '"';
        EXPECT_EQ (layoutValues::colourText (colour), c.kept) << '"' << c.text << '"';
    }
}

TEST (LayoutValues, KeyRangesSplitAtTheFirstCommaAndStayWithinMidiNotes)
{
    for (const auto& c : keyRangeCases)
    {
        const auto range = layoutValues::readKeyRange (c.text);
        EXPECT_EQ (range.low, c.low) << '"' << c.text << '"';
        EXPECT_EQ (range.high, c.high) << '"' << c.text << '"';
    }
}

TEST (LayoutValues, TargetGroupsAreTheSetBitsOfADecimalNumberOfAnySize)
{
    using Groups = std::vector<int>;
    EXPECT_EQ (layoutValues::readTargetGroups ("5", 8), (Groups { 0, 2 }));
    EXPECT_EQ (layoutValues::readTargetGroups ("3", 8), (Groups { 0, 1 }));
    EXPECT_EQ (layoutValues::readTargetGroups ("5", 2), (Groups { 0 }));        // bits beyond the groups
    EXPECT_EQ (layoutValues::readTargetGroups ("0", 8), Groups {});
    EXPECT_EQ (layoutValues::readTargetGroups ("-1", 8), Groups {});
    EXPECT_EQ (layoutValues::readTargetGroups ("-6", 8), Groups {});
    EXPECT_EQ (layoutValues::readTargetGroups ("abc", 8), Groups {});
    EXPECT_EQ (layoutValues::readTargetGroups ("5", 0), Groups {});

    // 2^70 + 2^33 + 1, beyond any machine integer.
    EXPECT_EQ (layoutValues::readTargetGroups ("1180591620726001238017", 100), (Groups { 0, 33, 70 }));
    // 2^64: carries out of the lower words.
    EXPECT_EQ (layoutValues::readTargetGroups ("18446744073709551616", 65), (Groups { 64 }));
    EXPECT_EQ (layoutValues::readTargetGroups ("18446744073709551616", 64), Groups {});
}

TEST (LayoutValues, KeyboardChannelIsANonNegativeNumberHeldToOneToSixteen)
{
    EXPECT_EQ (layoutValues::keyboardChannel (juce::var()), 1);
    EXPECT_EQ (layoutValues::keyboardChannel (0), 1);
    EXPECT_EQ (layoutValues::keyboardChannel (5), 5);
    EXPECT_EQ (layoutValues::keyboardChannel (16), 16);
    EXPECT_EQ (layoutValues::keyboardChannel (17), 16);
    EXPECT_EQ (layoutValues::keyboardChannel ("-3"), 1);
}

TEST (LayoutValues, ColourKeysAreTheColourIdsPlusOneHundredInApplyingOrder)
{
    const char* const keys[] { "16782198", "16782197", "16777572", "16777573", "16777957",
                               "16797796", "16797797", "16797799", "16797800", "16797798",
                               "16779876", "16780388", "16780644", "16780900", "16780132" };
    const int frameworkIds[] {
        juce::Slider::rotarySliderOutlineColourId, juce::Slider::rotarySliderFillColourId,
        juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, juce::Label::textColourId,
        juce::MidiKeyboardComponent::whiteNoteColourId, juce::MidiKeyboardComponent::blackNoteColourId,
        juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::MidiKeyboardComponent::keyDownOverlayColourId,
        juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::ComboBox::textColourId,
        juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId,
        juce::ComboBox::backgroundColourId,
    };
    ASSERT_EQ (std::size (keys), layoutValues::colourIds.size());
    for (size_t i = 0; i < layoutValues::colourIds.size(); ++i)
    {
        EXPECT_EQ (layoutValues::colourIds[i], frameworkIds[i]) << i;
        EXPECT_EQ (layoutValues::colourKey (layoutValues::colourIds[i]), keys[i]) << i;
    }
}
