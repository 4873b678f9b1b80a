#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The one writer of the product's files: the standalone app's settings, the
// editor's settings file, saved presets and the factory copies. JUCE's own
// writer records an error only when a write fails outright and ignores how the
// final flush went, so on a nearly full disk it renamed a truncated file over
// a good one. Here the new text goes into a hidden file beside the target,
// every write's count, the sync and the close are checked, and only then is
// it renamed over the target: a failure leaves the target as it was and
// removes the new file.
namespace Varnek
{
enum class ExistingFile
{
    // Written through a symbolic link into the file it leads to (the link
    // stays), with that file's permission bits. A file that may not be
    // written (read-only) is not replaced.
    replace,
    // Written only where nothing of that name exists, not even a link that
    // leads nowhere: the call fails and what is there stays.
    keep
};

juce::Result writeFileChecked (const juce::File& file, const void* data, std::size_t numBytes,
                               ExistingFile existing = ExistingFile::replace);

// The element as JUCE's XmlElement::writeTo writes it with the same format.
juce::Result writeXmlChecked (const juce::File& file, const juce::XmlElement& xml,
                              const juce::XmlElement::TextFormat& format = {},
                              ExistingFile existing = ExistingFile::replace);
// Renames a file that cannot be read to its name followed by `suffix`, or,
// when that is taken, the first free name JUCE's getNonexistentSibling gives;
// never over anything, and never deleting it.
juce::Result moveFileAside (const juce::File& file, const juce::String& suffix);
} // namespace Varnek
