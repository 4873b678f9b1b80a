#pragma once

#include "gui/presets/Opener.h"
#include "gui/presets/PresetFiles.h"
#include "gui/presets/SaveDialog.h"
#include "tests/support/GuiTestEnvironment.h"

#include <ostream>

namespace klavortest
{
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
