#pragma once

#include "gui/Alerts.h"
#include "gui/IconButtons.h"
#include "gui/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Varnek::List
{
// The preset browser of the top bar: the name of the active channel's preset,
// a menu of every preset file under the user preset folder (sub-folders as
// sub-menus, before the files of their folder) and previous and next arrows.
// The flat list holds the files in menu order, so list index i is menu item
// ID i + 1 and the combo box's item index i.
template <typename P, typename E>
class Preset : public juce::Component
{
public:
    // Rescans the folder every time it is opened.
    class ComboBox : public juce::ComboBox
    {
    public:
        explicit ComboBox (Preset& owner)
            : owner_ (owner)
        {
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            owner_.refreshPresetList();
            juce::ComboBox::mouseDown (e);
        }

    private:
        Preset& owner_;
    };

    // Folder levels below the preset folder that are listed; deeper ones are
    // left out (a tree of links could otherwise be followed far).
    static constexpr int maxFolderDepth = 8;

    Preset (P* processor, E* editor)
        : processor_ (processor)
        , editor_ (editor)
    {
        comboBox_ = std::make_unique<ComboBox> (*this);
        comboBox_->setJustificationType (juce::Justification::centred);
        comboBox_->setBufferedToImage (true);
        addAndMakeVisible (*comboBox_);

        buttons_.add (new Varnek::Button::Prev());
        addAndMakeVisible (buttons_[0]);
        buttons_[0]->onClick = [this] { prevButtonClicked(); };

        buttons_.add (new Varnek::Button::Next());
        addAndMakeVisible (buttons_[1]);
        buttons_[1]->onClick = [this] { nextButtonClicked(); };

        comboBox_->onChange = [this] { presetComboChanged(); };

        refreshPresetList();
    }

    void resized() override
    {
        const auto r = getLocalBounds();
        const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        comboBox_->setBounds (x, y + 3, std::max (0, w), std::max (0, h - 6));

        // The arrows sit 6 px in from the right end; a narrow browser gives up
        // the margin first, then the arrows' room from Prev to Next.
        const int margin = juce::jlimit (0, 6, w);
        const int room = juce::jlimit (0, 24, w - margin);
        const int left = x + w - margin - room;
        const int prevWidth = std::min (12, room);
        buttons_[0]->setBounds (left, y + 3, prevWidth, h - 6);
        buttons_[1]->setBounds (left + prevWidth, y + 3, std::min (12, room - prevWidth), h - 6);
    }

    //==========================================================================
    void refreshPresetList()
    {
        const auto folder = getPresetFolder();
        const auto pattern = "*." + processor_->presetFileExtension_;

        presetFiles_.clear();
        comboBox_->clear (juce::dontSendNotification);

        int counter = 0;
        juce::Array<juce::File> visited;
        addPresetFolderToMenu (*comboBox_->getRootMenu(), folder, counter, pattern, presetFiles_, true, 0, visited);

        comboBox_->setSelectedItemIndex (indexOfPreset (activePresetPath()), juce::dontSendNotification);
        updatePrevNextButtons (comboBox_->getSelectedItemIndex());
        refreshPresetModifiedMark();
    }

    // One folder level: its sub-folders as sub-menus, each scanned in turn,
    // then its preset files as items numbered on from `counter`. A folder
    // reached again through a link, or deeper than maxFolderDepth, is listed
    // as an empty sub-menu, so a link to a parent folder ends the scan there.
    juce::PopupMenu addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter,
                                           const juce::String& pattern, juce::Array<juce::File>& list,
                                           bool includeSubfolders, int depth, juce::Array<juce::File>& visited)
    {
        visited.add (resolvedFolder (folder));

        if (includeSubfolders)
        {
            auto folders = folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false,
                                                  "*", juce::File::FollowSymlinks::yes);
            sortFiles (folders);

            for (const auto& sub : folders)
            {
                juce::PopupMenu subMenu;

                if (depth < maxFolderDepth && !visited.contains (resolvedFolder (sub)))
                    addPresetFolderToMenu (subMenu, sub, counter, pattern, list, true, depth + 1, visited);

                menu.addSubMenu (sub.getFileName(), subMenu, true);
            }
        }

        auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, pattern,
                                            juce::File::FollowSymlinks::yes);
        sortFiles (files);

        for (const auto& file : files)
        {
            ++counter;
            menu.addItem (counter, file.getFileNameWithoutExtension(), true, false);
            list.add (file);
        }

        return menu;
    }

    // Natural, case-insensitive order of the file names: "Lead 2" before "Lead 10".
    static int comparePresetFiles (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName(), false);
    }

    // The list index of a stored preset path (relative to the preset folder,
    // or full), else of the init preset, else -1.
    int indexOfPreset (const juce::String& presetPath) const
    {
        const int index = presetFiles_.indexOf (getPresetFolder().getChildFile (presetPath));

        if (index >= 0)
            return index;

        return presetFiles_.indexOf (getInitPresetFile (processor_->presetFileExtension_));
    }

    void selectPresetByPath (const juce::String& presetPath)
    {
        const int index = indexOfPreset (presetPath);
        const auto name = juce::isPositiveAndBelow (index, presetFiles_.size())
                              ? presetFiles_.getReference (index).getFileNameWithoutExtension()
                              : juce::String();
        comboBox_->setText (name, juce::dontSendNotification);
    }

    // Loads list entry `index` into the active channel. A file that is no
    // preset of this product changes nothing: its path is not recorded, and
    // the browser shows the preset that is still loaded.
    void loadPresetAtIndex (int index)
    {
        processor_->parametersChanged_ = true;
        processor_->presetCheckPending_ = true;
        processor_->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails()
                                           .withLatencyChanged (true)
                                           .withParameterInfoChanged (true)
                                           .withProgramChanged (true));

        const auto file = listedFile (index);

        if (file == juce::File())
            return;

        const auto xml = readXmlFile (file);
        const int result = processor_->loadStateXml (xml.get(), true);

        if (result != P::presetLoaded && result != P::newerVersionPreset)
        {
            comboBox_->setSelectedItemIndex (indexOfPreset (activePresetPath()), juce::dontSendNotification);
            selectPresetByPath (activePresetPath());
            return;
        }

        activePresetPath() = file.getFullPathName();

        if (result == P::newerVersionPreset)
            showNewerVersionNotice (file.getFileName(), nullptr, {});
    }

    void updatePrevNextButtons (int index)
    {
        const int n = comboBox_->getNumItems();

        if (index != 0 && index == n - 1)
        {
            buttons_[1]->setEnabled (false);
            buttons_[0]->setEnabled (true);
        }
        else
        {
            buttons_[0]->setEnabled (index != 0);
            buttons_[1]->setEnabled (true);
        }
    }

    // Shows the name with "*" while the sound differs from the preset file.
    void refreshPresetModifiedMark()
    {
        const int index = indexOfPreset (activePresetPath());
        const auto file = listedFile (index);

        if (file == juce::File())
            return;

        const auto xml = readXmlFile (file);
        const auto plain = file.getFileNameWithoutExtension();
        const auto name = processor_->differsFromPreset (xml.get()) ? plain + "*" : plain;

        if (comboBox_->getText() != name)
        {
            comboBox_->changeItemText (index + 1, name);
            comboBox_->setText (name, juce::dontSendNotification);
        }
    }

    //==========================================================================
    P* processor_;
    E* editor_;
    juce::OwnedArray<juce::Button> buttons_;
    juce::Array<juce::File> presetFiles_;
    std::unique_ptr<ComboBox> comboBox_;

private:
    struct FileOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b) { return comparePresetFiles (a, b); }
    };

    static void sortFiles (juce::Array<juce::File>& files)
    {
        FileOrder order;
        files.sort (order, false);
    }

    // List entry `index` while it is still a file on disk, else a default juce::File.
    juce::File listedFile (int index) const
    {
        const auto file = presetFiles_[index];
        return file.existsAsFile() ? file : juce::File();
    }

    juce::String& activePresetPath()
    {
        auto& slot = processor_->programs_[juce::jlimit (0, P::numPrograms - 1, processor_->currentProgram_.load())];
        return slot.presetPath[juce::jlimit (0, P::numChannels - 1, slot.activeChannel.load())];
    }

    // The step starts from the stored path, not from the combo box.
    void prevButtonClicked()
    {
        comboBox_->setSelectedItemIndex (indexOfPreset (activePresetPath()) - 1, juce::sendNotificationAsync);
    }

    void nextButtonClicked()
    {
        comboBox_->setSelectedItemIndex (indexOfPreset (activePresetPath()) + 1, juce::sendNotificationAsync);
    }

    void presetComboChanged()
    {
        const int index = comboBox_->getSelectedItemIndex();
        loadPresetAtIndex (index);
        updatePrevNextButtons (index);
    }

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
} // namespace Varnek::List
