/*
 * Turns the user preset folder into a menu and a flat file list, and loads what is picked from
 * them into the active channel. A rescan rebuilds menu and list together, so that an item's ID and
 * its file's list index stay in step. A choice from the menu or an arrow ends in
 * presetComboChanged, which loads the file and then redraws from the path stored in the active
 * slot, not from what was clicked. That path decides the name shown, the arrows' starting point
 * and the file whose cached values the "*" is judged against.
 */
#include "gui/presets/PresetList.h"

#include "gui/PluginEditor.h"
#include "plugin/FileNames.h"
#include "plugin/PluginProcessor.h"

namespace Varnek::List
{
template <typename P, typename E>
Preset<P, E>::ComboBox::ComboBox (Preset& owner)
    : owner_ (owner)
{
}

template <typename P, typename E>
void Preset<P, E>::ComboBox::mouseDown (const juce::MouseEvent& e)
{
    // The rescan comes before the base class's handler, so that the popup it opens shows the fresh
    // list.
    owner_.refreshPresetList();
    juce::ComboBox::mouseDown (e);
}

template <typename P, typename E>
void Preset<P, E>::ComboBox::showPopup()
{
    // A copy, so the ticks, the look and the placeholder below do not end up in the box's own
    // menu.
    auto menu = *getRootMenu();
    const int selected = getSelectedId();

    if (getNumItems() == 0)
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);

    // The search goes into sub-menus too. Entries with ID 0 are sub-menu titles and headers, and
    // selected is 0 when nothing is selected, so then nothing is ticked.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == selected;

    // The editor's menus' look: the box's own only sets the name's font.
    auto& look = owner_.getLookAndFeel();
    menu.setLookAndFeel (&look);

    // The menu answers later, when the browser may already be gone; the lambda therefore holds a
    // safe pointer and tests it first.
    juce::Component::SafePointer<ComboBox> safe (this);
    menu.showMenuAsync (look.getOptionsForComboBoxPopupMenu (*this, label()),
                        [safe] (int result)
                        {
                            if (safe == nullptr)
                                return;

                            // Clears the base class's note that its popup is open. This popup
                            // bypasses JUCE's own callback, which would do it, and without it the
                            // box would not open again.
                            safe->hidePopup();

                            // 0 means the menu was dismissed. Item IDs start at 1, so result 5 is
                            // list index 4.
                            if (result != 0)
                                safe->owner_.presetChosen (result - 1);
                        });
}

template <typename P, typename E>
juce::Label& Preset<P, E>::ComboBox::label()
{
    for (auto* child : getChildren())
        if (auto* found = dynamic_cast<juce::Label*> (child))
            return *found;

    return fallbackLabel_; // JUCE's combo box always has its label
}

template <typename P, typename E>
juce::Font Preset<P, E>::NameLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font;
}

template <typename P, typename E>
juce::Font Preset<P, E>::NameLookAndFeel::getLabelFont (juce::Label&)
{
    return font;
}

template <typename P, typename E>
void Preset<P, E>::NameLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // For a box 200 wide the label runs from 1 to 170 (200 - 30 - 1 = 169 wide), just where the
    // arrows start. A box narrower than the arrows' room gets a label of width 0.
    label.setBounds (1, 1, std::max (0, box.getWidth() - arrowsRoom - 1), box.getHeight() - 2);
    label.setFont (font);
}

template <typename P, typename E>
Preset<P, E>::Preset (P* processor, E* editor)
    : processor_ (processor)
    , editor_ (editor)
{
    comboBox_ = std::make_unique<ComboBox> (*this);
    comboBox_->setLookAndFeel (&nameLookAndFeel_);
    comboBox_->setJustificationType (juce::Justification::centred);
    comboBox_->setBufferedToImage (true);
    addAndMakeVisible (*comboBox_);

    // The order matters: the rest of the class takes button 0 as Prev and button 1 as Next.
    buttons_.add (new Varnek::Button::Prev());
    addAndMakeVisible (buttons_[0]);
    buttons_[0]->onClick = [this] { prevButtonClicked(); };

    buttons_.add (new Varnek::Button::Next());
    addAndMakeVisible (buttons_[1]);
    buttons_[1]->onClick = [this] { nextButtonClicked(); };

    comboBox_->onChange = [this] { presetComboChanged(); };

    // Last, because it needs the box and both arrows in place. It changes the box without
    // notification, so building the browser loads no preset.
    refreshPresetList();
}

template <typename P, typename E>
Preset<P, E>::~Preset()
{
    // The look is a member of this object, and JUCE expects no component to refer to a look that
    // is being destroyed.
    comboBox_->setLookAndFeel (nullptr);
}

template <typename P, typename E>
void Preset<P, E>::setScreenScale (float scale)
{
    const auto font = keepingScreenHeight (getDefaultTextFont(), scale);

    if (font == nameLookAndFeel_.font)
        return;

    nameLookAndFeel_.font = font;
    // Called directly although the size is the same: it makes the box place its label again, which
    // is where the label gets the new font.
    comboBox_->resized();
    comboBox_->repaint();
}

template <typename P, typename E>
void Preset<P, E>::resized()
{
    const auto r = getLocalBounds();
    const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    comboBox_->setBounds (x, y + 3, std::max (0, w), std::max (0, h - 6));

    // The arrows sit 6 px in from the right end; a narrow browser gives up
    // the margin first, then the arrows' room from Prev to Next.
    const int margin = juce::jlimit (0, arrowsMargin, w);
    // At width 200 the margin is 6, the room 24 and left 170, with 12 for each arrow. At width 20
    // the room is 14: Prev keeps 12 and Next gets 2.
    const int room = juce::jlimit (0, arrowsWidth, w - margin);
    const int left = x + w - margin - room;
    const int prevWidth = std::min (12, room);
    buttons_[0]->setBounds (left, y + 3, prevWidth, h - 6);
    buttons_[1]->setBounds (left + prevWidth, y + 3, std::min (12, room - prevWidth), h - 6);
}

template <typename P, typename E>
bool Preset<P, E>::Scan::take()
{
    if (cutShort)
        return false;

    --entriesLeft;

    // The 2000th entry leaves 0 and may still pass; the 2001st leaves -1 and cuts the scan. The
    // clock is first read after 16 entries (1984 left), then every 64. Once set, cutShort stays,
    // so every folder level still open stops as well.
    if (entriesLeft < 0 || (entriesLeft % 64 == 0 && juce::Time::getMillisecondCounter() > deadline))
        cutShort = true;

    return !cutShort;
}

// Compares resolved paths, so a link back to the preset folder or to a folder above it is caught
// under its real name.
template <typename P, typename E>
bool Preset<P, E>::Scan::mayEnter (const juce::File& folder) const
{
    const auto resolved = resolvedFolder (folder);
    return !visited.contains (resolved) && (resolved == root || resolved.isAChildOf (root));
}

template <typename P, typename E>
const juce::String& Preset<P, E>::listCutShortText()
{
    static const juce::String text{ "Too many files: list cut short" };
    return text;
}

template <typename P, typename E>
void Preset<P, E>::refreshPresetList()
{
    const auto folder = getPresetFolder();
    const auto pattern = "*." + processor_->presetFileExtension_;

    // List and menu are emptied together: an ID from one scan means nothing in the list of
    // another.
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

template <typename P, typename E>
juce::PopupMenu Preset<P, E>::addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter,
                                                     const juce::String& pattern, juce::Array<juce::File>& list,
                                                     bool includeSubfolders, int depth, Scan& scan)
{
    // Recorded before its sub-folders are looked at, so a link further down that leads back here
    // is refused and the recursion ends.
    scan.visited.add (resolvedFolder (folder));

    juce::Array<juce::File> folders, files;

    forEachFolderEntry (folder,
                        [&] (const FolderEntry& entry)
                        {
                            if (!scan.take())
                                return false;

                            // A folder whose name happens to match the pattern is still treated as
                            // a folder.
                            if (entry.isDirectory)
                            {
                                if (includeSubfolders)
                                    folders.add (entry.file);
                            }
                            else if (entry.file.getFileName().matchesWildcard (pattern, true))
                            {
                                files.add (entry.file);
                            }

                            return true;
                        });

    sortFiles (folders);

    for (const auto& sub : folders)
    {
        juce::PopupMenu subMenu;

        // The root is depth 0, so folders down to level 8 are read and a level 9 folder stays
        // empty. mayEnter comes last because it has to resolve links on disk.
        if (depth < maxFolderDepth && !scan.cutShort && scan.mayEnter (sub))
            addPresetFolderToMenu (subMenu, sub, counter, pattern, list, true, depth + 1, scan);

        // Added only after the recursion has filled subMenu, since the menu takes a copy.
        menu.addSubMenu (fileNameForDisplay (sub.getFileName()), subMenu, true);
    }

    sortFiles (files);

    for (const auto& file : files)
    {
        // Numbering and list.add go hand in hand: with two presets in a sub-folder and one beside
        // it, the sub-folder's get IDs 1 and 2 (indexes 0 and 1) and the other ID 3 (index 2).
        ++counter;
        menu.addItem (counter, fileNameForDisplay (file.getFileNameWithoutExtension()), true, false);
        list.add (file);
    }

    return menu;
}

template <typename P, typename E>
int Preset<P, E>::comparePresetFiles (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName(), false);
}

template <typename P, typename E>
juce::File Preset<P, E>::shownPresetFile (const juce::String& presetPath) const
{
    const int index = indexOfPreset (presetPath);

    if (index >= 0)
        return presetFiles_.getReference (index);

    // Reached only at index -1. getChildFile takes a full path as it is, so a preset saved
    // elsewhere is found too.
    const auto own = getPresetFolder().getChildFile (presetPath);
    return isUnlistedPresetFile (own) ? own : juce::File();
}

template <typename P, typename E>
int Preset<P, E>::indexOfPreset (const juce::String& presetPath) const
{
    const auto file = getPresetFolder().getChildFile (presetPath);
    const int index = presetFiles_.indexOf (file);

    // For an unlisted preset file the index returned here is -1, which keeps the init preset from
    // standing in for it.
    if (index >= 0 || isUnlistedPresetFile (file))
        return index;

    return presetFiles_.indexOf (getInitPresetFile (processor_->presetFileExtension_));
}

template <typename P, typename E>
void Preset<P, E>::selectPresetByPath (const juce::String& presetPath)
{
    const auto file = shownPresetFile (presetPath);
    comboBox_->setText (file == juce::File() ? juce::String() : fileNameForDisplay (file.getFileNameWithoutExtension()),
                        juce::dontSendNotification);
}

template <typename P, typename E>
void Preset<P, E>::showActivePreset()
{
    const auto path = activePresetPath().get();
    const int index = indexOfPreset (path);
    comboBox_->setSelectedItemIndex (index, juce::dontSendNotification);
    // Follows the selection because index -1 clears the box's text; a preset outside the list gets
    // its name here.
    selectPresetByPath (path);
    updatePrevNextButtons (index);
    refreshPresetModifiedMark();
}

template <typename P, typename E>
void Preset<P, E>::loadPresetAtIndex (int index)
{
    // Done ahead of the checks below, so also when the index names no file.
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

    // Path and values are recorded only after a successful load. The notice for a newer version
    // comes after both, as that preset counts as loaded.
    activePresetPath().set (file.getFullPathName());
    rememberPreset (file, std::move (xml));

    if (result == P::newerVersionPreset)
        showNewerVersionNotice (fileNameForDisplay (file.getFileName()), editor_, {});
}

template <typename P, typename E>
void Preset<P, E>::presetChosen (int index)
{
    // Set silently, then handled directly, so the preset is loaded exactly once whether or not the
    // selection moved.
    comboBox_->setSelectedItemIndex (index, juce::dontSendNotification);
    presetComboChanged();
}

template <typename P, typename E>
void Preset<P, E>::updatePrevNextButtons (int index)
{
    const int n = comboBox_->getNumItems();

    // With 5 items, index 4 disables Next and index 0 disables Prev. Index -1, a preset outside a
    // filled list, leaves both on, so Next can step to the first item.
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

template <typename P, typename E>
void Preset<P, E>::refreshPresetModifiedMark()
{
    const auto file = shownPresetFile (activePresetPath());

    if (file == juce::File())
        return;

    const auto* xml = presetValues (file);
    const auto plain = fileNameForDisplay (file.getFileNameWithoutExtension());
    const auto name = processor_->differsFromPreset (xml) ? plain + "*" : plain;

    if (comboBox_->getText() != name)
    {
        // The item is renamed before the text is set: JUCE's setText selects the first item with
        // the same text, and would leave nothing selected if none matched.
        if (const int index = presetFiles_.indexOf (file); index >= 0)
            comboBox_->changeItemText (index + 1, name);

        comboBox_->setText (name, juce::dontSendNotification);
    }
}

template <typename P, typename E>
void Preset<P, E>::rememberPreset (const juce::File& file, std::unique_ptr<juce::XmlElement> xml)
{
    loaded_.file = file;
    loaded_.stamp = fileStampOf (file);
    loaded_.xml = std::move (xml);
}

template <typename P, typename E>
int Preset<P, E>::FileOrder::compareElements (const juce::File& a, const juce::File& b)
{
    return comparePresetFiles (a, b);
}

template <typename P, typename E>
void Preset<P, E>::sortFiles (juce::Array<juce::File>& files)
{
    FileOrder order;
    files.sort (order, false);
}

template <typename P, typename E>
const juce::XmlElement* Preset<P, E>::presetValues (const juce::File& file)
{
    // A null result is cached with its stamp like any other, so an unreadable file is not parsed
    // again until it changes on disk.
    if (file != loaded_.file || fileStampOf (file) != loaded_.stamp)
        rememberPreset (file, readXmlFile (file));

    return loaded_.xml.get();
}

template <typename P, typename E>
bool Preset<P, E>::isUnlistedPresetFile (const juce::File& file) const
{
    // The disk is asked last, only for an unlisted path with the right extension.
    return !presetFiles_.contains (file) && file.hasFileExtension (processor_->presetFileExtension_)
           && existsAsFileOnDisk (file);
}

template <typename P, typename E>
juce::File Preset<P, E>::listedFile (int index) const
{
    // juce::Array gives a default File for an index out of range, so -1 needs no check of its own.
    const auto file = presetFiles_[index];
    return existsAsFileOnDisk (file) ? file : juce::File();
}

// Looked up anew on each call, so it follows a change of the active channel.
template <typename P, typename E>
SharedPresetPath& Preset<P, E>::activePresetPath()
{
    return processor_->getCurrentSlot().activePresetPath();
}

template <typename P, typename E>
void Preset<P, E>::prevButtonClicked()
{
    // Presets of the same name in two folders look alike to the box, but their paths differ. The
    // notification leads to presetComboChanged, which does the loading.
    comboBox_->setSelectedItemIndex (indexOfPreset (activePresetPath()) - 1, juce::sendNotificationAsync);
}

template <typename P, typename E>
void Preset<P, E>::nextButtonClicked()
{
    comboBox_->setSelectedItemIndex (indexOfPreset (activePresetPath()) + 1, juce::sendNotificationAsync);
}

template <typename P, typename E>
void Preset<P, E>::presetComboChanged()
{
    loadPresetAtIndex (comboBox_->getSelectedItemIndex());
    // Runs whatever the outcome: after a refused load it puts the box back to the preset that is
    // still active.
    showActivePreset();
}

// The template bodies are visible only here, so another pair of processor and editor would need
// its own instantiation in this place to link.
template class Preset<KlavorDroviaAudioProcessor, KlavorDroviaAudioProcessorEditor>;
} // namespace Varnek::List
