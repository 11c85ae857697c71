#include "JackDummyServer.h"

#include "Eventually.h"

#include <jack/jack.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace standalonetest
{
JackDummyServer::JackDummyServer (const std::string& logFile)
    : serverName ("nsp-test-" + std::to_string (getpid())), log (logFile)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&files, STDOUT_FILENO, STDERR_FILENO);
    // Not real-time: a test machine may refuse the priority, and the dummy driver keeps time
    // by the machine's clock either way.
    std::string arguments[] { "jackd", "--no-realtime", "--name", serverName, "-d", "dummy", "--rate", "48000",
                              "--period", "256" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    const int failed = posix_spawnp (&pid, "jackd", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&files);
    if (failed != 0)
    {
        pid = -1;
        why = std::string ("cannot run jackd (") + std::strerror (failed)
              + "); it comes with Debian's jackd2, which scripts/install-deps.sh installs";
        return;
    }

    // libjack reports every refused connection on stderr while the server starts; the wait
    // says itself what went wrong.
    jack_set_error_function ([] (const char*) {});
    bool exited = false;
    const bool settled = eventually ([&] { return takesClients() || (exited = waitpid (pid, nullptr, WNOHANG) == pid); });
    jack_set_error_function (nullptr);
    if (! settled)
        why = "jackd took no client within 30 seconds; its output:\n" + output();
    else if (exited)
    {
        pid = -1;
        why = "jackd ended at its start; its output:\n" + output();
    }
}

JackDummyServer::~JackDummyServer()
{
    if (pid <= 0)
        return;
    // Asked first, so that it removes its shared memory and sockets; killed if it will not go.
    kill (pid, SIGTERM);
    if (! eventually ([&] { return waitpid (pid, nullptr, WNOHANG) == pid; }))
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

bool JackDummyServer::takesClients() const
{
    jack_status_t status {};
    jack_client_t* client = jack_client_open ("nsp-test-ready", static_cast<jack_options_t> (JackNoStartServer | JackServerName),
                                              &status, serverName.c_str());
    if (client == nullptr)
        return false;
    jack_client_close (client);
    return true;
}

std::string JackDummyServer::output() const
{
    std::ifstream file (log);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
}
