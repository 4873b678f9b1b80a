#pragma once

#include "gui/controls/IconButtons.h"
#include "gui/controls/LookAndFeel.h"
#include "gui/presets/Alerts.h"
#include "gui/presets/Opener.h"
#include "gui/presets/PresetFiles.h"
#include "gui/presets/SaveDialog.h"
#include "plugin/ProgramSlot.h"
#include "resources/About.h"
#include "resources/SharedResources.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace Varnek::Klavor::Menu
{
// The popup menu's look: the family's menu drawing, and a combo-box face with
// a short code over an underline that no combo box of this product uses.
class LookAndFeel : public Varnek::LookAndFeel
{
public:
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                       juce::ComboBox& box) override;

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    int mode_ = -1; // nothing sets it; no code is drawn
    bool highlighted_ = false;
};

// The hamburger button of the top bar and its menu: save, save as, the preset
// folder, the user manual, the maker's web site, and the window sizes with
// "Set current as default". Nothing a user saved is overwritten without a
// "YES", and nothing outside the preset folder is written without the save
// dialog.
template <typename P, typename E>
class Preset : public juce::Component
{
public:
    enum ItemId
    {
        savePreset = 1,
        savePresetAs = 2,
        goToPresetFolder = 3,
        resizeToSmall = 4,
        resizeToMedium = 5,
        resizeToLarge = 6,
        resizeToXLarge = 7,
        setCurrentAsDefault = 8,
        userManual = 9,
        visitMaker = 10,
        userInterfaceSize = 13
    };

    Preset (P* processor, E* editor, int baseWidth, int baseHeight);

    // An open menu draws with this look-and-feel: it goes first. JUCE can
    // only close every menu at once, so only when this one is open.
    ~Preset() override;

    void resized() override;

    //==========================================================================
    juce::PopupMenu buildPresetMenu();

    void showPresetMenu();

    void menuItemChosen (int result);

    // What a save writes and where it points: the preset form of a channel
    // and that program's channel, both taken when the user asks to save.
    struct PresetToSave
    {
        int program = 0;
        int channel = 0;
        juce::XmlElement xml{ "none" };
    };

    std::shared_ptr<const PresetToSave> takePresetToSave();

    // Writes the active channel's preset form to the file at `path` (relative
    // to the preset folder, or full) and shows it in the browser. A failed
    // write says so and keeps the stored path. True when written.
    bool savePresetToFile (const juce::String& path);

    // The same with what was taken when the user asked: a program change
    // while the question or the dialog is open neither changes what is
    // written nor which program's channel is pointed at the file.
    bool savePresetToFile (const juce::String& path, const PresetToSave& preset);

    //==========================================================================
    P* processor_;
    E* editor_;
    int baseWidth_;
    int baseHeight_;
    LookAndFeel lookAndFeel_;
    std::unique_ptr<Varnek::Button::Hamburger> hamburger_;
    std::unique_ptr<juce::FileChooser> fileChooser_;
    std::unordered_map<int, juce::String> menuItems_;

private:
    bool menuShowing_ = false;

    void buildMenuItemTable();

    void hamburgerClicked();
    void presetMenuResult (int result);

    SharedPresetPath& activePresetPath();

    // "Save Preset": the stored path may come from a host's project or another
    // machine; one that does not name a preset file inside the preset folder
    // is not written to but asked for anew. The file and the values are fixed
    // when the question is asked, so a channel or program switched meanwhile
    // cannot redirect the save or change what it writes.
    void saveOverStoredPath();

    void askBeforeSaving (const juce::File& file, std::shared_ptr<const PresetToSave> preset);

    void overwriteConfirmed (int button, const juce::String& path, const PresetToSave& preset);

    void saveAs();

    // The extension is added when missing; an existing file is overwritten
    // only after a "YES". A file outside the preset folder may be written:
    // the browser then names it by its own name.
    void saveAsChosen (const juce::File& chosen, std::shared_ptr<const PresetToSave> preset);

    // The editor's own size: in the standalone app the top-level window also
    // holds the title bar.
    void resizeBy (double factor);

    void storeDefaultSize();

    void openUserManual();

    template <typename Target>
    void open (const Target& target);

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
} // namespace Varnek::Klavor::Menu

class KlavorDroviaAudioProcessor;
class KlavorDroviaAudioProcessorEditor;

namespace Varnek::Klavor::Menu
{
// Its member functions are defined in PresetMenu.cpp, built there for the
// product's processor and editor.
extern template class Preset<KlavorDroviaAudioProcessor, KlavorDroviaAudioProcessorEditor>;
} // namespace Varnek::Klavor::Menu
