#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klavortest
{
struct ChildLimits
{
    // Files the child writes stop at this many bytes (RLIMIT_FSIZE, with
    // SIGXFSZ ignored, so that a write comes back short or fails with EFBIG):
    // a disk that fills up during the write, without root or a mount.
    std::optional<rlim_t> fileSizeLimit;

    // When the tests run as root, who may write anywhere: the child runs as
    // nobody, and this folder and everything in it is handed to nobody first.
    std::optional<juce::File> asOrdinaryUserOwning;
};

// Runs `body` in a forked child and gives what it returns (0 to 99), or -1
// when the child failed or ended otherwise.
inline int runInChild (const ChildLimits& limits, const std::function<int()>& body)
{
    const auto pid = ::fork();

    if (pid == 0)
    {
        if (limits.asOrdinaryUserOwning && ::geteuid() == 0)
        {
            constexpr uid_t nobody = 65534;
            const auto folder = limits.asOrdinaryUserOwning->getFullPathName().toStdString();
            std::error_code error;
            (void) ::lchown (folder.c_str(), nobody, nobody);

            for (const auto& entry : std::filesystem::recursive_directory_iterator (folder, error))
                (void) ::lchown (entry.path().c_str(), nobody, nobody);

            if (::setgid (nobody) != 0 || ::setuid (nobody) != 0)
                ::_exit (100);
        }

        if (limits.fileSizeLimit)
        {
            std::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit{ *limits.fileSizeLimit, *limits.fileSizeLimit };

            if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
                ::_exit (101);
        }

        ::_exit (body());
    }

    int status = 0;

    if (pid < 0 || ::waitpid (pid, &status, 0) != pid || !WIFEXITED (status) || WEXITSTATUS (status) >= 100)
        return -1;

    return WEXITSTATUS (status);
}
} // namespace klavortest
