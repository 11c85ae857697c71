#include "instrument/NFileString.h"

std::optional<std::string> readFileString (std::FILE* file, size_t limit)
{
    std::string text;
    for (;;)
    {
        const int byte = std::getc (file);
        if (byte == EOF || byte == 0)
            return text;
        if (text.size() + 1 >= limit)
            return std::nullopt;
        text.push_back (static_cast<char> (byte));
    }
}
