#include "gui/presets/FileWriter.h"

#include "plugin/FileNames.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Varnek
{
namespace
{
juce::Result failure (const char* what, const std::string& path, int error)
{
    return juce::Result::fail (juce::String (what) + " " + juce::String (juce::CharPointer_UTF8 (path.c_str())) + ": "
                               + juce::String (std::strerror (error)));
}

// The file a chain of symbolic links ends at; the path itself when it is no
// link. Paths are absolute (JUCE's full path names).
bool followLinks (std::string& path)
{
    // The kernel's own limit on links followed in one lookup.
    constexpr int maxLinks = 40;

    for (int links = 0; links < maxLinks; ++links)
    {
        struct stat info;

        if (::lstat (path.c_str(), &info) != 0 || !S_ISLNK (info.st_mode))
            return true;

        std::string target (PATH_MAX, '\0');
        const auto length = ::readlink (path.c_str(), target.data(), target.size());

        if (length <= 0 || (std::size_t) length >= target.size())
            return false;

        target.resize ((std::size_t) length);
        path = target.front() == '/' ? target : path.substr (0, path.rfind ('/') + 1) + target;
    }

    errno = ELOOP;
    return false;
}

// A new hidden file beside the target, made by this call (never one that was
// there), with the permission bits a new file gets.
int createBeside (const std::string& target, std::string& temporary)
{
    const auto slash = target.rfind ('/');
    // Room for the prefix and suffix within a file name's 255 bytes.
    const auto name = target.substr (slash + 1, 200);
    juce::Random random;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = target.substr (0, slash + 1) + "." + name + "."
                    + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8).toStdString();

        const int descriptor = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }

    return -1;
}

bool writeAll (int descriptor, const char* data, std::size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto count = ::write (descriptor, data, numBytes);

        if (count < 0 && errno == EINTR)
            continue;

        if (count <= 0)
        {
            // A write that takes nothing without an error: the disk is full.
            if (count == 0)
                errno = ENOSPC;

            return false;
        }

        data += count;
        numBytes -= (std::size_t) count;
    }

    return true;
}

// Moves the new file to a name where nothing may be: refused when anything of
// that name is there, a dangling link too.
bool renameWithoutReplacing (const std::string& from, const std::string& to)
{
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;

    // File systems without that flag: a hard link is refused on any name that exists.
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    if (::link (from.c_str(), to.c_str()) != 0)
        return false;

    ::unlink (from.c_str());
    return true;
}

// So that the rename itself survives a power cut; some file systems cannot.
void syncFolderOf (const std::string& path)
{
    const int folder = ::open (path.substr (0, path.rfind ('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }
}
} // namespace

juce::Result writeFileChecked (const juce::File& file, const void* data, std::size_t numBytes, ExistingFile existing)
{
    std::string target = nativePath (file);
    struct stat original;
    bool exists = ::lstat (target.c_str(), &original) == 0;

    if (existing == ExistingFile::keep)
    {
        if (exists)
            return failure ("Not replaced", target, EEXIST);
    }
    else if (exists && S_ISLNK (original.st_mode))
    {
        if (!followLinks (target))
            return failure ("Cannot follow the link", target, errno);

        exists = ::lstat (target.c_str(), &original) == 0;
    }

    if (exists && !S_ISREG (original.st_mode))
        return failure ("Not a regular file", target, EISDIR);

    // A rename would replace a read-only file as easily as any other.
    if (exists && ::access (target.c_str(), W_OK) != 0)
        return failure ("Cannot replace", target, errno);

    std::string temporary;
    const int descriptor = createBeside (target, temporary);

    if (descriptor < 0)
        return failure ("Cannot write beside", target, errno);

    bool written = writeAll (descriptor, static_cast<const char*> (data), numBytes);
    int error = errno;

    if (written && exists)
    {
        // The owner only changes for a process that may change it (root).
        (void) ::fchown (descriptor, original.st_uid, original.st_gid);
        written = ::fchmod (descriptor, original.st_mode & 07777) == 0;
        error = errno;
    }

    // The whole text must be on disk before it replaces anything.
    struct stat info;

    if (written)
    {
        written = ::fsync (descriptor) == 0 && ::fstat (descriptor, &info) == 0;
        error = errno;
    }

    if (written && info.st_size != (off_t) numBytes)
    {
        written = false;
        error = ENOSPC;
    }

    if (::close (descriptor) != 0 && written)
    {
        written = false;
        error = errno;
    }

    if (written)
    {
        written = existing == ExistingFile::keep ? renameWithoutReplacing (temporary, target)
                                                 : ::rename (temporary.c_str(), target.c_str()) == 0;
        error = errno;
    }

    if (!written)
    {
        ::unlink (temporary.c_str());
        return failure ("Cannot write", target, error);
    }

    syncFolderOf (target);
    return juce::Result::ok();
}

juce::Result moveFileAside (const juce::File& file, const juce::String& suffix)
{
    const auto path = nativePath (file);

    // Taken between the look and the rename: the next free name.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto aside = juce::File (file.getFullPathName() + suffix).getNonexistentSibling (false);

        if (renameWithoutReplacing (path, nativePath (aside)))
            return juce::Result::ok();

        if (errno != EEXIST)
            break;
    }

    return failure ("Cannot set aside", path, errno);
}

juce::Result writeXmlChecked (const juce::File& file, const juce::XmlElement& xml,
                              const juce::XmlElement::TextFormat& format, ExistingFile existing)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text, format);
    return writeFileChecked (file, text.getData(), text.getDataSize(), existing);
}
} // namespace Varnek
