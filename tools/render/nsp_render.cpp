// nsp-render: renders a Standard MIDI File with an instrument into a WAV file, offline or
// paced to the wall clock, with the engine directly or through the built plug-in in a VST3
// host.
#include "instrument/NInstrumentInfo.h"
#include "platform/NFile.h"
#include "tools/render/NAudioThreadPriority.h"
#include "tools/render/NBlockTimer.h"
#include "tools/render/NEngineTarget.h"
#include "tools/render/NPacedTarget.h"
#include "tools/render/NPluginRender.h"
#include "tools/render/NRenderCommandLine.h"
#include "tools/render/NRenderLoop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

namespace
{
// The input that is the same file as output (device and inode), if any: rendering into it
// would overwrite what is being read.
std::optional<std::string> inputAt (const std::string& output, const std::vector<std::string>& inputs)
{
    struct stat written {};
    if (::stat (output.c_str(), &written) != 0)
        return std::nullopt;
    for (const auto& input : inputs)
    {
        struct stat read {};
        if (::stat (input.c_str(), &read) == 0 && read.st_dev == written.st_dev && read.st_ino == written.st_ino)
            return input;
    }
    return std::nullopt;
}

int fail (const std::string& message)
{
    std::cerr << "nsp-render: " << message << "\n";
    return 1;
}

bool readWholeFile (const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    NOpenFailure failure;
    const NFile file = openFileUtf8 (path, failure);
    uint8_t buffer[65536];
    size_t got = 0;
    while (file != nullptr && (got = std::fread (buffer, 1, sizeof (buffer), file.get())) > 0)
        bytes.insert (bytes.end(), buffer, buffer + got);
    if (file != nullptr && std::ferror (file.get()) != 0)
        failure.systemError = errno;
    if (file == nullptr || failure.systemError != 0)
    {
        error = "cannot read " + path + ": " + failure.reason();
        return false;
    }
    return true;
}

// The instrument file's header, checked before the plug-in is loaded at all: a file that is
// missing or no instrument fails at once, with the system's reason. The plug-in reports the
// faults only a whole read finds.
bool checkInstrumentHeader (const std::string& path, std::string& error)
{
    if (readInstrumentInfo (path))
        return true;
    NOpenFailure failure;
    error = openFileUtf8 (path, failure) != nullptr ? "not an instrument file: " + path
                                                    : "cannot open the instrument " + path + ": " + failure.reason();
    return false;
}

// A bar on the terminal, redrawn when the percentage changes.
class ProgressBar
{
public:
    ProgressBar() : shown (isatty (STDERR_FILENO) != 0) {}
    ~ProgressBar()
    {
        if (drawn)
            std::fputs ("\n", stderr);
    }

    void update (uint64_t done, uint64_t total)
    {
        const int percent = total == 0 ? 100 : static_cast<int> (std::min<uint64_t> (100, done * 100 / total));
        if (! shown || percent == lastPercent)
            return;
        lastPercent = percent;
        drawn = true;
        const int filled = percent * barWidth / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string (static_cast<size_t> (filled), '#').c_str(),
                      std::string (static_cast<size_t> (barWidth - filled), '.').c_str(), percent);
        std::fflush (stderr);
    }

private:
    static constexpr int barWidth = 40;
    bool shown;
    bool drawn = false;
    int lastPercent = -1;
};

// Writes each block's render time to the command's file, if any, and prints how they spread
// over the block period with the late blocks and stream underruns, where known.
bool reportBlockTimes (const NBlockTimer& timer, const NRenderCommand& command, std::optional<uint64_t> lateBlocks,
                       std::optional<uint64_t> underruns, std::string& error)
{
    const double period = static_cast<double> (command.blockFrames) * 1e9 / command.sampleRate;
    const auto times = timer.nanoseconds();
    if (! command.blockTimesPath.empty())
    {
        std::ofstream file (command.blockTimesPath);
        file << "block,nanoseconds,fraction_of_period\n";
        for (size_t block = 0; block < times.size(); ++block)
            file << block << ',' << times[block] << ',' << static_cast<double> (times[block]) / period << '\n';
        file.flush();
        if (! file)
        {
            error = "cannot write the block times to " + command.blockTimesPath;
            return false;
        }
    }
    const NBlockTimeSummary summary = summarizeBlockTimes (times, period);
    std::string counts;
    if (lateBlocks)
        counts += "; " + std::to_string (*lateBlocks) + " late blocks";
    if (underruns)
        counts += (counts.empty() ? "; " : ", ") + std::to_string (*underruns) + " stream underruns";
    std::printf ("block render times: %zu blocks of %u frames (period %.3f ms), as fractions of the period: median %.4f, "
                 "99th percentile %.4f, 99.9th percentile %.4f, maximum %.4f%s\n",
                 summary.blocks, command.blockFrames, period / 1e6, summary.median, summary.percentile99, summary.percentile999,
                 summary.maximum, counts.c_str());
    return true;
}

const char* formatName (NSampleFormat format)
{
    return format == NSampleFormat::int16 ? "16-bit" : format == NSampleFormat::int24 ? "24-bit" : "32-bit float";
}
// Offline renders share the voices with a second thread where a second core can take it.
int renderThreadsFor (const NRenderCommand& command)
{
    if (command.realtime)
        return 1;
    if (command.threads != 0)
        return static_cast<int> (command.threads);
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);
    if (const auto status = answerHelpOrUnknownOption ({ "nsp-render", renderUsage, {} }, renderOptions, arguments, std::cout, std::cerr))
        return *status;
    std::string error;
    const auto command = parseRenderCommand (arguments, error);
    if (! command)
    {
        std::cerr << "nsp-render: " << error << "\n" << renderUsage;
        return 2;
    }

    if (const auto input = inputAt (command->outputPath, { command->instrumentPath, command->midiPath }))
        return fail ("the output " + command->outputPath + " is the input " + *input + " itself; nothing was written");

    std::vector<uint8_t> midiBytes;
    if (! readWholeFile (command->midiPath, midiBytes, error))
        return fail (error);
    const auto midiFile = readMidiFile (midiBytes.data(), midiBytes.size(), error);
    if (! midiFile)
        return fail (command->midiPath + ": " + error);
    const auto song = placeSong (*midiFile, command->sampleRate, error);
    if (! song)
        return fail (command->midiPath + ": " + error);

    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<NRenderTarget> target;
    if (! command->pluginBundle.empty())
    {
        if (! checkInstrumentHeader (command->instrumentPath, error))
            return fail (error);
        target = openPluginTarget (*command, error);
    }
    else
    {
        const auto fills = command->realtime ? NStreamFills::streamingThreadOnly : NStreamFills::renderWaitsForLateFills;
        auto engine = std::make_unique<NEngineTarget> (command->sampleRate, fills);
        if (engine->load (command->instrumentPath, error))
        {
            engine->setRenderThreads (renderThreadsFor (*command));
            for (const auto& sample : engine->missingSamples)
                std::cerr << "nsp-render: warning: sample not found, left out: " << sample << "\n";
            for (const auto& sample : engine->unreadableSamples)
                std::cerr << "nsp-render: warning: sample cannot be read, left out: " << sample << "\n";
            target = std::move (engine);
        }
    }
    if (target == nullptr)
        return fail (error);
    NRenderSettings settings;
    settings.sampleRate = command->sampleRate;
    settings.blockFrames = command->blockFrames;
    settings.pairs = command->pairs;

    // The timer times the target's render alone, inside the pacing.
    std::optional<NBlockTimer> timer;
    if (command->realtime || ! command->blockTimesPath.empty())
        timer.emplace (*target, static_cast<size_t> (mostBlocksOf (*song, settings)));
    NRenderTarget& timed = timer ? static_cast<NRenderTarget&> (*timer) : *target;
    std::optional<NPacedTarget> paced;
    if (command->realtime)
        paced.emplace (timed, command->sampleRate);
    NRenderTarget& renderer = paced ? static_cast<NRenderTarget&> (*paced) : timed;
    if (paced)
    {
        std::string refused;
        if (scheduleAsAudioThread (refused))
            std::printf ("blocks rendered at real-time priority (SCHED_FIFO %d), as a host's audio thread\n", audioThreadPriority);
        else
            std::printf ("blocks rendered at normal priority: real-time scheduling refused (%s)\n", refused.c_str());
    }
    NWavWriter writer;
    const int channels = static_cast<int> (2 * command->pairs.size());
    if (! writer.open (command->outputPath, channels, command->sampleRate, command->format, error))
        return fail (error);

    NRenderResult result;
    {
        ProgressBar bar;
        result = renderSong (renderer, *song, settings, writer, [&bar] (uint64_t done, uint64_t total) { bar.update (done, total); });
    }
    if (! result.rendered)
    {
        writer.abandon();
        return fail (result.error);
    }
    if (! writer.close (error))
        return fail (error);

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const double audioSeconds = static_cast<double> (result.frames) / command->sampleRate;
    const double peakDb = result.peak > 0.0f ? 20.0 * std::log10 (result.peak) : -INFINITY;
    const auto stolen = target->voicesStolen();
    const auto underruns = target->streamUnderruns();
    const std::string stolenText = stolen ? ", " + std::to_string (*stolen) + " voices stolen" : std::string();
    const std::string underrunText = underruns ? ", " + std::to_string (*underruns) + " stream underruns" : std::string();
    const std::string lateText = paced ? ", " + std::to_string (paced->lateBlocks()) + " late blocks" : std::string();
    std::printf ("%s: %.2f s of audio (%d channels, %s, %u Hz) rendered in %.2f s, %.1fx real time, peak %.1f dBFS%s%s%s%s\n",
                 command->outputPath.c_str(), audioSeconds, channels, formatName (command->format), command->sampleRate, seconds,
                 seconds > 0.0 ? audioSeconds / seconds : 0.0, peakDb, stolenText.c_str(), underrunText.c_str(), lateText.c_str(),
                 result.tailCut ? " (tail cut after 30 s)" : "");
    if (timer && ! reportBlockTimes (*timer, *command, paced ? std::optional<uint64_t> (paced->lateBlocks()) : std::nullopt,
                                     underruns, error))
        return fail (error);
    return 0;
}
