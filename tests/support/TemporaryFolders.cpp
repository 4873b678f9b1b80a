/*
 * Overrides environment variables and makes scratch folders for the lifetime of objects. The
 * composite classes create their folder first and then point variables at it, so on destruction
 * the variables are restored before the folder is deleted. The environment belongs to the whole
 * process, so nested overrides of one variable must end in reverse order.
 */
#include "tests/support/TemporaryFolders.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace klavortest
{
ScopedEnvironmentVariable::ScopedEnvironmentVariable (const char* name, const std::optional<juce::String>& value)
    : name_ (name)
{
    // Copied before the change below, which may invalidate getenv's pointer. An unset variable
    // leaves previous_ without a value, which differs from one set to an empty string.
    if (const auto* previous = std::getenv (name))
        previous_ = previous;

    if (value)
        ::setenv (name, value->toRawUTF8(), 1);
    else
        ::unsetenv (name);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (previous_)
        ::setenv (name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv (name_.c_str());
}

TemporaryFolder::TemporaryFolder (const char* prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (juce::String (prefix) + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real path only after
    // this call.
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("mkdtemp failed for " + pattern);

    folder_ = juce::File (pattern);
}

// Not JUCE's recursive delete: JUCE's listing misreads names that are not
// UTF-8, which tests write on purpose.
TemporaryFolder::~TemporaryFolder()
{
    // With an error_code, a failed removal does not throw a filesystem error out of the
    // destructor.
    std::error_code error;
    std::filesystem::remove_all (folder_.getFullPathName().toStdString(), error);
}

TemporaryProductFolders::TemporaryProductFolders()
    : variable_ ("KLAVOR_FOLDERS", temporary_.getFolder().getFullPathName())
{
}

TemporaryHome::TemporaryHome()
{
    variables_.push_back (std::make_unique<ScopedEnvironmentVariable> ("HOME", getFolder().getFullPathName()));

    for (const auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" })
        variables_.push_back (std::make_unique<ScopedEnvironmentVariable> (name, std::nullopt));

    variables_.push_back (
        std::make_unique<ScopedEnvironmentVariable> ("KLAVOR_FOLDERS", getProductFolders().getFullPathName()));
}
} // namespace klavortest
