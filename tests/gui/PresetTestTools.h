#pragma once

#include "gui/Opener.h"
#include "gui/PresetFiles.h"
#include "gui/SaveDialog.h"
#include "tests/support/GuiTestEnvironment.h"

#include <functional>
#include <memory>
#include <ostream>

namespace klavortest
{
// Runs the message loop one message at a time until the condition holds or
// the time is up; true when it holds.
inline bool pumpUntil (const std::function<bool()>& condition, int maxMilliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    return true;
}

// Runs the message loop until every message posted before the call has been
// handled (the loop handles them in order): an asynchronous update, a modal
// callback already due.
inline bool pumpPostedMessages (int maxMilliseconds = 5000)
{
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    return pumpUntil ([done] { return *done; }, maxMilliseconds);
}

// The alert that is showing, if any.
inline juce::AlertWindow* findModalAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// An alert's message: the window describes itself as its title, ". " and the message.
inline juce::String alertMessage (const juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

inline juce::StringArray buttonTextsOf (const juce::Component& component)
{
    juce::StringArray texts;

    for (auto* child : component.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

// Presses a button of the showing alert and runs the loop until it is gone.
inline bool answerAlert (const juce::String& buttonText)
{
    auto* alert = findModalAlert();

    if (alert == nullptr)
        return false;

    alert->triggerButtonClick (buttonText);
    return pumpUntil ([] { return findModalAlert() == nullptr; });
}

// An opener that records what it was asked to open and opens nothing.
class RecordingOpener : public Varnek::Opener
{
public:
    using Opener::open;

    juce::Result open (const juce::String& fileOrAddress) override
    {
        opened.add (fileOrAddress);
        return result;
    }

    juce::StringArray opened;
    juce::Result result = juce::Result::ok();
};

// A save dialog that records its request and answers with a file the test
// sets (a default juce::File cancels).
class ScriptedSaveDialog : public Varnek::SaveDialog
{
public:
    void launch (const Varnek::SaveDialogRequest& request, Varnek::SaveDialogCallback onChosen) override
    {
        requests.push_back (request);
        onChosen (answer);
    }

    std::vector<Varnek::SaveDialogRequest> requests;
    juce::File answer;
};

// Temporary roots for the product's folders inside the test's HOME: user
// documents as JUCE finds them, and a machine-wide folder of its own instead of /opt.
struct TemporaryFolders
{
    explicit TemporaryFolders (const juce::File& home)
        : folders{ juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), home.getChildFile ("opt"),
                   home.getChildFile (".config") }
        , scope (folders)
    {
    }

    Varnek::Folders folders;
    Varnek::ScopedFolders scope;
};

// A menu as lines (disabled and ticked items say so): "id text" per item ("0 text" for a sub-menu, whose items
// follow indented by two spaces) and "-" per separator.
inline void describeMenu (const juce::PopupMenu& menu, const juce::String& indent, juce::StringArray& lines)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.add (indent + "-");
        else
            lines.add (indent + juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (disabled)")
                       + (item.isTicked ? " (ticked)" : ""));

        if (item.subMenu != nullptr)
            describeMenu (*item.subMenu, indent + "  ", lines);
    }
}

inline juce::StringArray menuLines (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    describeMenu (menu, {}, lines);
    return lines;
}

inline void writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n")) << file.getFullPathName();
}
} // namespace klavortest

namespace juce
{
// Readable failures for tests that compare texts.
inline void PrintTo (const StringArray& texts, std::ostream* os)
{
    *os << "{ ";
    for (const auto& text : texts)
        *os << '"' << text << "\" ";
    *os << "}";
}
} // namespace juce
