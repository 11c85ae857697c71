#pragma once

// Named pipes put where a test's files should be, and a watchdog that frees a reader stuck
// opening one: a program that waited on such a pipe would otherwise hang the test run,
// where it should fail it.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nsetest
{
// Replaces whatever is at path with a named pipe no one writes to. False when none can be made.
inline bool makeNamedPipe (const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove_all (path, ignored);
    std::filesystem::create_directories (path.parent_path(), ignored);
    return mkfifo (path.c_str(), 0644) == 0;
}

// While it lives, nothing; when the test has not finished with it after a grace of a minute
// (far beyond any read the test makes), it opens each pipe for writing and closes it, so a
// reader blocked in opening one gets an empty file and the test goes on to fail.
class PipeWatchdog
{
public:
    explicit PipeWatchdog (std::vector<std::filesystem::path> watched)
        : pipes (std::move (watched)), watcher ([this] { watch(); })
    {
    }

    ~PipeWatchdog()
    {
        {
            const std::lock_guard lock (mutex);
            finished = true;
        }
        wake.notify_all();
        watcher.join();
    }

    PipeWatchdog (const PipeWatchdog&) = delete;
    PipeWatchdog& operator= (const PipeWatchdog&) = delete;

    // Whether it had to free a reader: the code under test waited on a pipe.
    bool fired() const
    {
        const std::lock_guard lock (mutex);
        return firedAtAll;
    }

private:
    void watch()
    {
        std::unique_lock lock (mutex);
        if (wake.wait_for (lock, std::chrono::minutes (1), [this] { return finished; }))
            return;
        // Keeps freeing readers until the test is done: each one that opens gets an empty file.
        while (! finished)
        {
            for (const auto& pipe : pipes)
                if (const int writer = ::open (pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
                {
                    firedAtAll = true;
                    ::close (writer);
                }
            wake.wait_for (lock, std::chrono::milliseconds (100), [this] { return finished; });
        }
    }

    std::vector<std::filesystem::path> pipes;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    bool firedAtAll = false;
    std::thread watcher;
};
} // namespace nsetest
