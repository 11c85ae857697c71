#include "tools/render/NRenderCommandLine.h"

#include <algorithm>
#include <charconv>

namespace
{
bool parseNumber (const std::string& text, uint32_t lowest, uint32_t highest, uint32_t& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars (text.data(), end, value);
    return failure == std::errc() && stop == end && value >= lowest && value <= highest;
}

bool parsePairs (const std::string& text, std::vector<int>& pairs)
{
    pairs.clear();
    if (text == "all")
    {
        for (int p = 0; p < outputPairCount; ++p)
            pairs.push_back (p);
        return true;
    }
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t comma = std::min (text.find (',', start), text.size());
        uint32_t pair = 0;
        if (! parseNumber (text.substr (start, comma - start), 1, outputPairCount, pair))
            return false;
        if (std::find (pairs.begin(), pairs.end(), static_cast<int> (pair) - 1) != pairs.end())
            return false;
        pairs.push_back (static_cast<int> (pair) - 1);
        start = comma + 1;
    }
    return true;
}

bool parseFormat (const std::string& text, NSampleFormat& format)
{
    if (text == "16")
        format = NSampleFormat::int16;
    else if (text == "24")
        format = NSampleFormat::int24;
    else if (text == "float")
        format = NSampleFormat::float32;
    else
        return false;
    return true;
}
} // namespace

std::optional<NRenderCommand> parseRenderCommand (const std::vector<std::string>& arguments, std::string& error)
{
    NRenderCommand command;
    std::vector<std::string> files;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (! argument.starts_with ("-"))
        {
            files.push_back (argument);
            continue;
        }
        if (argument == "--realtime")
        {
            command.realtime = true;
            continue;
        }
        // An unknown option is named as such, never taken for one that lacks its value.
        if (std::ranges::find (renderOptions.valued, argument) == renderOptions.valued.end())
        {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        if (i + 1 >= arguments.size())
        {
            error = argument + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        bool valid = true;
        if (argument == "--plugin")
            command.pluginBundle = value;
        else if (argument == "--rate")
            valid = parseNumber (value, lowestRate, highestRate, command.sampleRate);
        else if (argument == "--block")
            valid = parseNumber (value, 1, largestBlock, command.blockFrames);
        else if (argument == "--format")
            valid = parseFormat (value, command.format);
        else if (argument == "--pairs")
            valid = parsePairs (value, command.pairs);
        else if (argument == "--block-times")
            command.blockTimesPath = value;
        else if (argument == "--threads")
            valid = parseNumber (value, 1, 2, command.threads);
        if (! valid || value.empty())
        {
            error = "invalid value for " + argument + ": \"" + value + "\"";
            return std::nullopt;
        }
    }
    if (command.realtime && ! command.pluginBundle.empty())
    {
        error = "--realtime renders with the engine only, not with --plugin";
        return std::nullopt;
    }
    if (command.threads != 0 && (command.realtime || ! command.pluginBundle.empty()))
    {
        error = "--threads applies to offline renders with the engine, not with --realtime or --plugin";
        return std::nullopt;
    }
    if (files.size() != 3)
    {
        error = "expected INSTRUMENT.nse SONG.mid OUT.wav, got " + std::to_string (files.size()) + " file names";
        return std::nullopt;
    }
    command.instrumentPath = files[0];
    command.midiPath = files[1];
    command.outputPath = files[2];
    return command;
}
