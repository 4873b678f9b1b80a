#pragma once

#include "gui/controls/IconButtons.h"
#include "gui/controls/LookAndFeel.h"
#include "gui/presets/Alerts.h"
#include "gui/presets/PresetFiles.h"
#include "plugin/ProgramSlot.h"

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
        explicit ComboBox (Preset& owner);

        void mouseDown (const juce::MouseEvent& e) override;

        // JUCE's popup, except that the chosen item is loaded even when it is
        // the one shown: JUCE's combo box reports no change then, and a user
        // who picks a preset expects it loaded.
        void showPopup() override;

    private:
        juce::Label& label();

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
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getLabelFont (juce::Label&) override;

        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

        // The family's text font, grown below the base size by setScreenScale.
        juce::Font font = getDefaultTextFont();
    };

    // Folder levels below the preset folder that are listed; deeper ones are
    // left out (a tree of links could otherwise be followed far).
    static constexpr int maxFolderDepth = 8;

    Preset (P* processor, E* editor);

    ~Preset() override;

    // The scale the top bar is drawn at: below the base size the name keeps
    // its base-size font on the screen.
    void setScreenScale (float scale);

    void resized() override;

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
        bool take();

        // A folder the scan may enter: not entered before, and inside the
        // preset folder once links are resolved.
        bool mayEnter (const juce::File& folder) const;
    };

    static const juce::String& listCutShortText();

    //==========================================================================
    void refreshPresetList();

    // One folder level, read once: its sub-folders as sub-menus, each scanned
    // in turn, then its preset files as items numbered on from `counter`. A
    // folder reached again through a link, one a link leads to outside the
    // preset folder, one deeper than maxFolderDepth or one the scan has no
    // budget left for is listed as an empty sub-menu.
    juce::PopupMenu addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter,
                                           const juce::String& pattern, juce::Array<juce::File>& list,
                                           bool includeSubfolders, int depth, Scan& scan);

    // Natural, case-insensitive order of the file names: "Lead 2" before "Lead 10".
    static int comparePresetFiles (const juce::File& a, const juce::File& b);

    // The file the browser names for a stored path (relative to the preset
    // folder, or full): the listed file, else the path's own preset file when
    // it lies elsewhere (saved outside the folder), else the init preset when
    // listed, else none.
    juce::File shownPresetFile (const juce::String& presetPath) const;

    // The list index of a stored preset path, else of the init preset, else
    // -1. A preset file outside the list is named by its own name, so it does
    // not fall back to the init preset: the arrows step from before the first.
    int indexOfPreset (const juce::String& presetPath) const;

    void selectPresetByPath (const juce::String& presetPath);

    // The active channel's preset everywhere the browser shows it: the list's
    // selection, the name with its "*", and the arrows. Called on every path
    // that changes the active channel or its preset.
    void showActivePreset();

    // Loads list entry `index` into the active channel. A file that is no
    // preset of this product changes nothing: its path is not recorded, and
    // the browser shows the preset that is still loaded.
    void loadPresetAtIndex (int index);

    // A list entry chosen from the menu: loaded, even when it is the one shown.
    void presetChosen (int index);

    void updatePrevNextButtons (int index);

    // Shows the name with "*" while the sound differs from the preset. The
    // values compared with are the preset's as last read or written, kept in
    // memory; the file is read again only when it changed on disk.
    void refreshPresetModifiedMark();

    // The values just read from or written to `file`, for the "*".
    void rememberPreset (const juce::File& file, std::unique_ptr<juce::XmlElement> xml);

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
        static int compareElements (const juce::File& a, const juce::File& b);
    };

    static void sortFiles (juce::Array<juce::File>& files);

    // The preset whose values the "*" compares with.
    struct LoadedPreset
    {
        juce::File file;
        FileStamp stamp;
        std::unique_ptr<juce::XmlElement> xml;
    };

    LoadedPreset loaded_;

    const juce::XmlElement* presetValues (const juce::File& file);

    bool isUnlistedPresetFile (const juce::File& file) const;

    // List entry `index` while it is still a file on disk, else a default juce::File.
    juce::File listedFile (int index) const;

    SharedPresetPath& activePresetPath();

    // The step starts from the stored path, not from the combo box.
    void prevButtonClicked();

    void nextButtonClicked();

    void presetComboChanged();

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
} // namespace Varnek::List

class KlavorDroviaAudioProcessor;
class KlavorDroviaAudioProcessorEditor;

namespace Varnek::List
{
// Its member functions are defined in PresetList.cpp, built there for the
// product's processor and editor.
extern template class Preset<KlavorDroviaAudioProcessor, KlavorDroviaAudioProcessorEditor>;
} // namespace Varnek::List
