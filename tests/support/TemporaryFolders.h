#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

// Tests never touch the machine's folders. How to use this in a test:
// - An editor test derives from klavortest::GuiTest (GuiTestEnvironment.h),
//   whose member home_ is a TemporaryHome: the product's folders then lie in
//   home_.getProductFolders(), and Varnek::getFolders() gives them, e.g.
//   Varnek::getFolders().factoryPresetFolder ("Ver.1.0.0") for installed
//   factory presets, .userPresetFolder(), .settingsFile(), .userManual().
// - Any other test that opens an editor or reaches a product folder holds a
//   TemporaryHome (or, where HOME must stay, a TemporaryProductFolders) for
//   as long as it runs.
// - A program started from a test inherits KLAVOR_FOLDERS; one started by
//   CTest gets it in its environment (tests/CMakeLists.txt).

namespace klavortest
{
// Sets an environment variable (or unsets it, given no value) for its
// lifetime and puts back what was there.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* name, const std::optional<juce::String>& value);
    ~ScopedEnvironmentVariable();

private:
    std::string name_;
    std::optional<std::string> previous_;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

// A new empty folder in the temporary folder, made with mkdtemp (so unique
// per process and per call), deleted with everything in it at the end.
class TemporaryFolder
{
public:
    explicit TemporaryFolder (const char* prefix = "klavor");
    ~TemporaryFolder();

    const juce::File& getFolder() const { return folder_; }

private:
    juce::File folder_;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

// The one way a test keeps the product off the machine's folders: the
// product's folder roots (the user's documents with presets and settings, the
// user's application data and the machine-wide folder with the factory presets
// and the manual) follow KLAVOR_FOLDERS (getFolderRoot in resources/About.h),
// which this points at a temporary folder of its own for its lifetime. Within
// it, Varnek::getFolders() gives the product's files, and a child process
// started meanwhile (the standalone app) inherits it.
class TemporaryProductFolders
{
public:
    TemporaryProductFolders();

    // The folder KLAVOR_FOLDERS names; it holds "Documents", "Application Data"
    // and "Common Application Data" once the product or the test creates them.
    const juce::File& getFolder() const { return temporary_.getFolder(); }

private:
    TemporaryFolder temporary_{ "klavor-folders" };
    ScopedEnvironmentVariable variable_;
};

// A temporary HOME for everything a test may write: HOME points at a new
// folder (mkdtemp), so JUCE's own user folders (documents, ~/.config) lie
// inside it, the XDG overrides are cleared so that nothing of the real user's
// set-up is read, and KLAVOR_FOLDERS points at its child "folders", so the
// product's folders (see TemporaryProductFolders) are inside it too.
class TemporaryHome
{
public:
    TemporaryHome();

    const juce::File& getFolder() const { return temporary_.getFolder(); }
    // The root KLAVOR_FOLDERS names (not created until something is written).
    juce::File getProductFolders() const { return getFolder().getChildFile ("folders"); }

private:
    TemporaryFolder temporary_{ "klavor-home" };
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
} // namespace klavortest
