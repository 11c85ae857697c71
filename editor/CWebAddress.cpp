#include "editor/CWebAddress.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace nsp
{
namespace
{
// Unicode's spaces and line breaks above the C1 controls; the C library's test depends on
// the host's locale.
bool isWideWhitespace (juce::juce_wchar c)
{
    return c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f
           || c == 0x205f || c == 0x3000 || c == 0xfeff;
}

bool isRefusedCharacter (juce::juce_wchar c)
{
    return c <= 0x20 || (c >= 0x7f && c <= 0x9f) || c == '"' || c == '\'' || c == '`' || c == '$' || c == '\\'
           || isWideWhitespace (c);
}

// The launcher's full path from PATH, found before forking: between fork and exec the
// child may only make async-signal-safe calls.
std::string findLauncher()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", ""))
    {
        if (folder.isEmpty())
            continue;
        const juce::File candidate = juce::File (folder).getChildFile ("xdg-open");
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName().toStdString();
    }
    return {};
}
} // namespace

bool isSafeWebAddress (const juce::String& address)
{
    const bool https = address.startsWithIgnoreCase ("https://");
    if (! https && ! address.startsWithIgnoreCase ("http://"))
        return false;
    const auto rest = address.substring (https ? 8 : 7);
    if (rest.isEmpty())
        return false;
    for (auto p = rest.getCharPointer(); ! p.isEmpty(); ++p)
        if (isRefusedCharacter (*p))
            return false;
    return true;
}

bool openWebAddress (const juce::String& address)
{
    if (! isSafeWebAddress (address))
        return false;
    const std::string launcher = findLauncher();
    if (launcher.empty())
        return false;

    std::string argument = address.toStdString();
    char* const arguments[] = { const_cast<char*> (launcher.c_str()), argument.data(), nullptr };

    // Fork twice: the middle process exits at once and is reaped here, so the launcher
    // belongs to the system's reaper and never lingers as this process's zombie, whether
    // or not it returns before the browser closes.
    const pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0)
    {
        const pid_t launched = fork();
        if (launched == 0)
        {
            close_range (3, ~0u, 0);   // the host's files and sockets stay the host's
            execve (arguments[0], arguments, environ);
            _exit (127);
        }
        _exit (launched < 0 ? 1 : 0);
    }

    int status = 0;
    while (waitpid (middle, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
}
