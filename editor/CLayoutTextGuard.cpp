#include "editor/CLayoutTextGuard.h"

#include "editor/CLayoutLimits.h"

namespace
{
using Pointer = juce::String::CharPointerType;

// The characters the parser accepts in element and attribute names.
bool isNameChar (juce::juce_wchar c)
{
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

bool startsWith (Pointer p, const char* prefix)
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (prefix), (int) strlen (prefix)) == 0;
}

// Moves p past the first occurrence of terminator, or to the end when there is none.
void skipPast (Pointer& p, const char* terminator)
{
    const int index = p.indexOf (juce::CharPointer_ASCII (terminator));
    if (index < 0)
        p = p.findTerminatingNull();
    else
        p += index + (int) strlen (terminator);
}

class Walk
{
public:
    explicit Walk (const juce::String& text) : p (text.getCharPointer()) {}

    juce::String run()
    {
        while (! p.isEmpty() && problem.isEmpty())
        {
            if (*p == '<')
                markup();
            else if (*p == '&')
                reference();
            else
                ++p;
        }
        return problem;
    }

private:
    void markup()
    {
        if (startsWith (p, "<!--"))
            skipSection (4, "-->");
        else if (startsWith (p, "<![CDATA["))
            skipSection (9, "]]>");
        else if (startsWith (p, "<?") && depth == 0)
            skipSection (2, "?>");
        else if (startsWith (p, "<?"))
            // The parser loops for ever on an instruction followed by text inside an element.
            problem = "processing instructions inside elements are not supported";
        else if (startsWith (p, "<!"))
            problem = "declarations are not supported";
        else if (startsWith (p, "</"))
        {
            depth = std::max (0, depth - 1);
            skipPast (p, ">");
        }
        else
            startTag();
    }

    void skipSection (int openingLength, const char* terminator)
    {
        p += openingLength;
        skipPast (p, terminator);
    }

    void startTag()
    {
        ++p;
        p.incrementToEndOfWhitespace();
        if (! isNameChar (*p))
        {
            problem = "tag name missing";
            return;
        }
        while (isNameChar (*p))
            ++p;

        if (++depth > layoutLimits::maximumNesting)
        {
            problem = "elements are nested too deeply";
            return;
        }

        for (;;)
        {
            p.incrementToEndOfWhitespace();
            if (p.isEmpty())
                return;
            if (*p == '>')
            {
                ++p;
                return;
            }
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                --depth;
                return;
            }
            if (! attribute())
                return;
        }
    }

    bool attribute()
    {
        if (! isNameChar (*p))
        {
            problem = "illegal character in a tag";
            return false;
        }
        while (isNameChar (*p))
            ++p;
        p.incrementToEndOfWhitespace();
        if (*p != '=')
        {
            problem = "expected '=' after an attribute name";
            return false;
        }
        ++p;
        p.incrementToEndOfWhitespace();
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
        {
            problem = "attribute value not quoted";
            return false;
        }
        ++p;

        const auto start = p;
        int references = 0;
        while (! p.isEmpty() && *p != quote)
        {
            if (*p == '&')
            {
                if (++references > layoutLimits::maximumAttributeReferences)
                {
                    problem = "too many character references in an attribute";
                    return false;
                }
                reference();
                if (problem.isNotEmpty())
                    return false;
            }
            else
                ++p;
        }
        if (static_cast<size_t> (p.getAddress() - start.getAddress()) > layoutLimits::maximumAttributeBytes)
        {
            problem = "attribute value too long";
            return false;
        }
        if (! p.isEmpty())
            ++p;
        return true;
    }

    // "&name;" or "&#digits;" or "&#xhex;": the parser would otherwise read up to the
    // next ";" as a name and parse it as markup when it starts with "<".
    void reference()
    {
        ++p;
        const bool numeric = *p == '#';
        if (numeric)
        {
            ++p;
            if (*p == 'x' || *p == 'X')
                ++p;
        }
        const auto nameStart = p;
        while (numeric ? juce::CharacterFunctions::isLetterOrDigit (*p) : isNameChar (*p))
            ++p;
        if (p == nameStart || *p != ';')
        {
            problem = "malformed character reference";
            return;
        }
        ++p;
    }

    Pointer p;
    int depth = 0;
    juce::String problem;
};
}

juce::String CLayoutTextGuard::check (const juce::String& text)
{
    if (auto problem = checkSize (text.getNumBytesAsUTF8()); problem.isNotEmpty())
        return problem;
    return Walk (text).run();
}

juce::String CLayoutTextGuard::checkSize (size_t bytes)
{
    return bytes > layoutLimits::maximumTextBytes ? juce::String ("the layout is too large") : juce::String();
}
