#pragma once

#include "gui/controls/IconButtons.h"
#include "gui/presets/Alerts.h"
#include "gui/presets/PresetFiles.h"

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

        // JUCE's popup, except that the chosen item is loaded even when it is
        // the one shown: JUCE's combo box reports no change then, and a user
        // who picks a preset expects it loaded.
        void showPopup() override
        {
            auto menu = *getRootMenu();
            const int selected = getSelectedId();

            if (getNumItems() == 0)
                menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);

            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                if (auto& item = it.getItem(); item.itemID != 0)
                    item.isTicked = item.itemID == selected;

            // The editor's menus' look: the box's own only sets the name's font.
            auto& look = owner_.getLookAndFeel();
            menu.setLookAndFeel (&look);

            juce::Component::SafePointer<ComboBox> safe (this);
            menu.showMenuAsync (look.getOptionsForComboBoxPopupMenu (*this, label()),
                                [safe] (int result)
                                {
                                    if (safe == nullptr)
                                        return;

                                    safe->hidePopup();

                                    if (result != 0)
                                        safe->owner_.presetChosen (result - 1);
                                });
        }

    private:
        juce::Label& label()
        {
            for (auto* child : getChildren())
                if (auto* found = dynamic_cast<juce::Label*> (child))
                    return *found;

            return fallbackLabel_; // JUCE's combo box always has its label
        }

        Preset& owner_;
        juce::Label fallbackLabel_;
    };

    // The arrows at the right end, 6 px in: the name's label stops before them.
    static constexpr int arrowsMargin = 6;
    static constexpr int arrowsWidth = 24;
    static constexpr int arrowsRoom = arrowsMargin + arrowsWidth;

    // The name in the browser's own font, its label clear of the arrows.
    class NameLookAndFeel : public Varnek::LookAndFeel
    {
    public:
        juce::Font getComboBoxFont (juce::ComboBox&) override { return font; }
        juce::Font getLabelFont (juce::Label&) override { return font; }

        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
        {
            label.setBounds (1, 1, std::max (0, box.getWidth() - arrowsRoom - 1), box.getHeight() - 2);
            label.setFont (font);
        }

        // The family's text font, grown below the base size by setScreenScale.
        juce::Font font = getDefaultTextFont();
    };

    // Folder levels below the preset folder that are listed; deeper ones are
    // left out (a tree of links could otherwise be followed far).
    static constexpr int maxFolderDepth = 8;

    Preset (P* processor, E* editor)
        : processor_ (processor)
        , editor_ (editor)
    {
        comboBox_ = std::make_unique<ComboBox> (*this);
        comboBox_->setLookAndFeel (&nameLookAndFeel_);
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

    ~Preset() override { comboBox_->setLookAndFeel (nullptr); }

    // The scale the top bar is drawn at: below the base size the name keeps
    // its base-size font on the screen.
    void setScreenScale (float scale)
    {
        const auto font = keepingScreenHeight (getDefaultTextFont(), scale);

        if (font == nameLookAndFeel_.font)
            return;

        nameLookAndFeel_.font = font;
        comboBox_->resized();
        comboBox_->repaint();
    }

    void resized() override
    {
        const auto r = getLocalBounds();
        const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        comboBox_->setBounds (x, y + 3, std::max (0, w), std::max (0, h - 6));

        // The arrows sit 6 px in from the right end; a narrow browser gives up
        // the margin first, then the arrows' room from Prev to Next.
        const int margin = juce::jlimit (0, arrowsMargin, w);
        const int room = juce::jlimit (0, arrowsWidth, w - margin);
        const int left = x + w - margin - room;
        const int prevWidth = std::min (12, room);
        buttons_[0]->setBounds (left, y + 3, prevWidth, h - 6);
        buttons_[1]->setBounds (left + prevWidth, y + 3, std::min (12, room - prevWidth), h - 6);
    }

    // What one scan of the preset folder may look at: any folder can hold a
    // link to a large tree, so the scan counts every entry it reads and stops
    // at a limit or a deadline, whichever comes first, and says so once at the
    // end of the list.
    static constexpr int maxScanEntries = 2000;
    static constexpr int maxScanMilliseconds = 40;

    struct Scan
    {
        juce::File root; // the preset folder, links resolved
        juce::Array<juce::File> visited;
        int entriesLeft = maxScanEntries;
        juce::uint32 deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxScanMilliseconds;
        bool cutShort = false;

        // Takes one entry from the budget; the clock is read every 64 entries.
        bool take()
        {
            if (cutShort)
                return false;

            --entriesLeft;

            if (entriesLeft < 0 || (entriesLeft % 64 == 0 && juce::Time::getMillisecondCounter() > deadline))
                cutShort = true;

            return !cutShort;
        }

        // A folder the scan may enter: not entered before, and inside the
        // preset folder once links are resolved.
        bool mayEnter (const juce::File& folder) const
        {
            const auto resolved = resolvedFolder (folder);
            return !visited.contains (resolved) && (resolved == root || resolved.isAChildOf (root));
        }
    };

    static const juce::String& listCutShortText()
    {
        static const juce::String text{ "Too many files: list cut short" };
        return text;
    }

    //==========================================================================
    void refreshPresetList()
    {
        const auto folder = getPresetFolder();
        const auto pattern = "*." + processor_->presetFileExtension_;

        presetFiles_.clear();
        comboBox_->clear (juce::dontSendNotification);

        int counter = 0;
        Scan scan;
        scan.root = resolvedFolder (folder);
        auto& root = *comboBox_->getRootMenu();
        addPresetFolderToMenu (root, folder, counter, pattern, presetFiles_, true, 0, scan);

        if (scan.cutShort)
            root.addSectionHeader (listCutShortText());

        showActivePreset();
    }

    // One folder level, read once: its sub-folders as sub-menus, each scanned
    // in turn, then its preset files as items numbered on from `counter`. A
    // folder reached again through a link, one a link leads to outside the
    // preset folder, one deeper than maxFolderDepth or one the scan has no
    // budget left for is listed as an empty sub-menu.
    juce::PopupMenu addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter,
                                           const juce::String& pattern, juce::Array<juce::File>& list,
                                           bool includeSubfolders, int depth, Scan& scan)
    {
        scan.visited.add (resolvedFolder (folder));

        juce::Array<juce::File> folders, files;

        for (const auto& entry : juce::RangedDirectoryIterator (
                 folder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        {
            if (!scan.take())
                break;

            if (entry.isDirectory())
            {
                if (includeSubfolders)
                    folders.add (entry.getFile());
            }
            else if (entry.getFile().getFileName().matchesWildcard (pattern, true))
            {
                files.add (entry.getFile());
            }
        }

        sortFiles (folders);

        for (const auto& sub : folders)
        {
            juce::PopupMenu subMenu;

            if (depth < maxFolderDepth && !scan.cutShort && scan.mayEnter (sub))
                addPresetFolderToMenu (subMenu, sub, counter, pattern, list, true, depth + 1, scan);

            menu.addSubMenu (sub.getFileName(), subMenu, true);
        }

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

    // The file the browser names for a stored path (relative to the preset
    // folder, or full): the listed file, else the path's own preset file when
    // it lies elsewhere (saved outside the folder), else the init preset when
    // listed, else none.
    juce::File shownPresetFile (const juce::String& presetPath) const
    {
        const int index = indexOfPreset (presetPath);

        if (index >= 0)
            return presetFiles_.getReference (index);

        const auto own = getPresetFolder().getChildFile (presetPath);
        return isUnlistedPresetFile (own) ? own : juce::File();
    }

    // The list index of a stored preset path, else of the init preset, else
    // -1. A preset file outside the list is named by its own name, so it does
    // not fall back to the init preset: the arrows step from before the first.
    int indexOfPreset (const juce::String& presetPath) const
    {
        const auto file = getPresetFolder().getChildFile (presetPath);
        const int index = presetFiles_.indexOf (file);

        if (index >= 0 || isUnlistedPresetFile (file))
            return index;

        return presetFiles_.indexOf (getInitPresetFile (processor_->presetFileExtension_));
    }

    void selectPresetByPath (const juce::String& presetPath)
    {
        const auto file = shownPresetFile (presetPath);
        comboBox_->setText (file == juce::File() ? juce::String() : file.getFileNameWithoutExtension(),
                            juce::dontSendNotification);
    }

    // The active channel's preset everywhere the browser shows it: the list's
    // selection, the name with its "*", and the arrows. Called on every path
    // that changes the active channel or its preset.
    void showActivePreset()
    {
        const auto path = activePresetPath();
        const int index = indexOfPreset (path);
        comboBox_->setSelectedItemIndex (index, juce::dontSendNotification);
        selectPresetByPath (path);
        updatePrevNextButtons (index);
        refreshPresetModifiedMark();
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

        auto xml = readXmlFile (file);
        const int result = processor_->loadStateXml (xml.get(), true);

        if (result != P::presetLoaded && result != P::newerVersionPreset)
            return;

        activePresetPath() = file.getFullPathName();
        rememberPreset (file, std::move (xml));

        if (result == P::newerVersionPreset)
            showNewerVersionNotice (file.getFileName(), editor_, {});
    }

    // A list entry chosen from the menu: loaded, even when it is the one shown.
    void presetChosen (int index)
    {
        comboBox_->setSelectedItemIndex (index, juce::dontSendNotification);
        presetComboChanged();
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

    // Shows the name with "*" while the sound differs from the preset. The
    // values compared with are the preset's as last read or written, kept in
    // memory; the file is read again only when it changed on disk.
    void refreshPresetModifiedMark()
    {
        const auto file = shownPresetFile (activePresetPath());

        if (file == juce::File())
            return;

        const auto* xml = presetValues (file);
        const auto plain = file.getFileNameWithoutExtension();
        const auto name = processor_->differsFromPreset (xml) ? plain + "*" : plain;

        if (comboBox_->getText() != name)
        {
            if (const int index = presetFiles_.indexOf (file); index >= 0)
                comboBox_->changeItemText (index + 1, name);

            comboBox_->setText (name, juce::dontSendNotification);
        }
    }

    // The values just read from or written to `file`, for the "*".
    void rememberPreset (const juce::File& file, std::unique_ptr<juce::XmlElement> xml)
    {
        loaded_.file = file;
        loaded_.stamp = fileStampOf (file);
        loaded_.xml = std::move (xml);
    }

    //==========================================================================
    P* processor_;
    E* editor_;
    juce::OwnedArray<juce::Button> buttons_;
    juce::Array<juce::File> presetFiles_;
    NameLookAndFeel nameLookAndFeel_;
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

    // The preset whose values the "*" compares with.
    struct LoadedPreset
    {
        juce::File file;
        FileStamp stamp;
        std::unique_ptr<juce::XmlElement> xml;
    };

    LoadedPreset loaded_;

    const juce::XmlElement* presetValues (const juce::File& file)
    {
        if (file != loaded_.file || fileStampOf (file) != loaded_.stamp)
            rememberPreset (file, readXmlFile (file));

        return loaded_.xml.get();
    }

    bool isUnlistedPresetFile (const juce::File& file) const
    {
        return !presetFiles_.contains (file) && file.hasFileExtension (processor_->presetFileExtension_)
               && file.existsAsFile();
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
        loadPresetAtIndex (comboBox_->getSelectedItemIndex());
        showActivePreset();
    }

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
} // namespace Varnek::List
