// nsp-render's command line: defaults, every option, and what is refused.
#include "tools/render/NRenderCommandLine.h"

#include <gtest/gtest.h>

namespace
{
using Args = std::vector<std::string>;

TEST (RenderCommandLine, DefaultsAndEveryOption)
{
    std::string error;
    auto command = parseRenderCommand ({ "a.nse", "b.mid", "c.wav" }, error);
    ASSERT_TRUE (command.has_value()) << error;
    EXPECT_EQ (command->pluginBundle, "");
    EXPECT_EQ (command->instrumentPath, "a.nse");
    EXPECT_EQ (command->midiPath, "b.mid");
    EXPECT_EQ (command->outputPath, "c.wav");
    EXPECT_EQ (command->sampleRate, 44100u);
    EXPECT_EQ (command->blockFrames, 512u);
    EXPECT_EQ (command->format, NSampleFormat::int24);
    EXPECT_EQ (command->pairs, std::vector<int> { 0 });
    EXPECT_FALSE (command->realtime);
    EXPECT_EQ (command->blockTimesPath, "");
    EXPECT_EQ (command->threads, 0u);

    command = parseRenderCommand ({ "--plugin", "x/NSPWin.vst3", "a.nse", "--rate", "96000", "b.mid", "--block", "1", "--format",
                                    "float", "--pairs", "3,1,16", "c.wav", "--block-times", "times.txt" },
                                  error);
    ASSERT_TRUE (command.has_value()) << error;
    EXPECT_EQ (command->pluginBundle, "x/NSPWin.vst3");
    EXPECT_EQ (command->midiPath, "b.mid");
    EXPECT_EQ (command->sampleRate, 96000u);
    EXPECT_EQ (command->blockFrames, 1u);
    EXPECT_EQ (command->format, NSampleFormat::float32);
    EXPECT_EQ (command->pairs, (std::vector<int> { 2, 0, 15 }));
    EXPECT_EQ (command->blockTimesPath, "times.txt");

    command = parseRenderCommand ({ "a", "b", "c", "--pairs", "all", "--format", "16" }, error);
    ASSERT_TRUE (command.has_value()) << error;
    EXPECT_EQ (command->pairs.size(), 16u);
    EXPECT_EQ (command->pairs.back(), 15);
    EXPECT_EQ (command->format, NSampleFormat::int16);

    command = parseRenderCommand ({ "a", "b", "c", "--threads", "1" }, error);
    ASSERT_TRUE (command.has_value()) << error;
    EXPECT_EQ (command->threads, 1u);

    // A switch without a value, last or among the file names.
    for (const Args& args : { Args { "a", "b", "c", "--realtime" }, Args { "a", "--realtime", "b", "--block", "64", "c" } })
    {
        command = parseRenderCommand (args, error);
        ASSERT_TRUE (command.has_value()) << error;
        EXPECT_TRUE (command->realtime);
        EXPECT_EQ (command->midiPath, "b");
        EXPECT_EQ (command->outputPath, "c");
    }
}

TEST (RenderCommandLine, RefusesWithAReason)
{
    struct Case { Args args; const char* reason; };
    const Case cases[] {
        { { "a", "b" }, "got 2 file names" },
        { { "a", "b", "c", "d" }, "got 4 file names" },
        { { "a", "b", "c", "--speed", "2" }, "unknown option --speed" },
        { { "a", "b", "c", "--rate" }, "--rate needs a value" },
        { { "a", "b", "c", "--rate", "7999" }, "invalid value for --rate" },
        { { "a", "b", "c", "--rate", "768001" }, "invalid value for --rate" },
        { { "a", "b", "c", "--rate", "44.1k" }, "invalid value for --rate" },
        { { "a", "b", "c", "--block", "0" }, "invalid value for --block" },
        { { "a", "b", "c", "--block", "65537" }, "invalid value for --block" },
        { { "a", "b", "c", "--format", "32" }, "invalid value for --format" },
        { { "a", "b", "c", "--pairs", "0" }, "invalid value for --pairs" },
        { { "a", "b", "c", "--pairs", "17" }, "invalid value for --pairs" },
        { { "a", "b", "c", "--pairs", "1,1" }, "invalid value for --pairs" },
        { { "a", "b", "c", "--pairs", "1," }, "invalid value for --pairs" },
        { { "a", "b", "c", "--pairs", "" }, "invalid value for --pairs" },
        { { "a", "b", "c", "--plugin", "" }, "invalid value for --plugin" },
        { { "a", "b", "c", "--block-times" }, "--block-times needs a value" },
        { { "a", "b", "c", "--block-times", "" }, "invalid value for --block-times" },
        { { "--realtime", "--plugin", "x/NSPWin.vst3", "a", "b", "c" }, "--realtime renders with the engine only, not with --plugin" },
        { { "a", "b", "c", "--realtime", "1" }, "got 4 file names" },
        { { "a", "b", "c", "--threads", "3" }, "invalid value for --threads" },
        { { "a", "b", "c", "--threads", "0" }, "invalid value for --threads" },
        { { "a", "b", "c", "--realtime", "--threads", "2" }, "--threads applies to offline renders with the engine" },
        { { "--plugin", "x/NSPWin.vst3", "a", "b", "c", "--threads", "1" }, "--threads applies to offline renders with the engine" },
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE (parseRenderCommand (c.args, error).has_value()) << c.reason;
        EXPECT_NE (error.find (c.reason), std::string::npos) << error;
    }
}
} // namespace
