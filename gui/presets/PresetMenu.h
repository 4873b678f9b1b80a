#pragma once

#include "gui/controls/IconButtons.h"
#include "gui/controls/LookAndFeel.h"
#include "gui/presets/Alerts.h"
#include "gui/presets/Opener.h"
#include "gui/presets/PresetFiles.h"
#include "gui/presets/SaveDialog.h"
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
                       juce::ComboBox& box) override
    {
        g.setFont (getDefaultTextFont());

        if (box.isMouseOver (true))
        {
            g.setColour (isButtonDown ? foregroundGrey.darker (0.5f) : juce::Colours::white);
            g.drawText (box.getText().toUpperCase(), 0, 0, width, box.getHeight(), juce::Justification::centred, true);
            return;
        }

        const juce::String code = mode_ == 0 ? "IN" : mode_ == 1 ? "OS" : mode_ == 2 ? "FXQL" : "";

        if (mode_ == 0)
            g.setColour (highlighted_ ? accentOrange : foregroundGrey.darker (1.0f));
        else if (mode_ == 1 || mode_ == 2)
            g.setColour (box.getSelectedItemIndex() != 0 ? accentOrange : foregroundGrey.darker (1.0f));

        const int w = std::max (0, width);
        const int a = std::max (0, height - 16);
        const int b = std::min (2, a);
        const int half = (w - g.getCurrentFont().getStringWidth (code)) / 2;
        g.fillRoundedRectangle ((float) (half + 1), (float) (a - b + 8), (float) std::max (0, w - 2 * half - 2),
                                (float) b, 0.1f);

        g.setColour (foregroundGrey);
        g.drawText (code, 0, 8, w, (a - b) - std::min (2, a - b), juce::Justification::centred, true);
    }

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
    {
        if (!box.isMouseOver (true))
            return;

        label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
        label.setFont (getComboBoxFont (box));
    }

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

    Preset (P* processor, E* editor, int baseWidth, int baseHeight)
        : processor_ (processor)
        , editor_ (editor)
        , baseWidth_ (baseWidth)
        , baseHeight_ (baseHeight)
    {
        buildMenuItemTable();

        hamburger_ = std::make_unique<Varnek::Button::Hamburger>();
        addAndMakeVisible (*hamburger_);
        hamburger_->onClick = [this] { hamburgerClicked(); };
    }

    // An open menu draws with this look-and-feel: it goes first. JUCE can
    // only close every menu at once, so only when this one is open.
    ~Preset() override
    {
        if (menuShowing_)
            juce::PopupMenu::dismissAllActiveMenus();
    }

    void resized() override { hamburger_->setBounds (getLocalBounds()); }

    //==========================================================================
    juce::PopupMenu buildPresetMenu()
    {
        juce::PopupMenu menu;
        const auto add = [this] (juce::PopupMenu& m, int id) { m.addItem (id, menuItems_[id], true, false); };

        add (menu, savePreset);
        add (menu, savePresetAs);
        menu.addSeparator();
        add (menu, goToPresetFolder);
        menu.addSeparator();
        add (menu, userManual);
        menu.addSeparator();
        add (menu, visitMaker);
        menu.addSeparator();

        juce::PopupMenu sizes;
        for (const int id : { resizeToSmall, resizeToMedium, resizeToLarge, resizeToXLarge })
            add (sizes, id);
        sizes.addSeparator();
        add (sizes, setCurrentAsDefault);
        menu.addSubMenu (menuItems_[userInterfaceSize], sizes, true);

        menu.addSeparator();
        menu.setLookAndFeel (&lookAndFeel_);
        return menu;
    }

    void showPresetMenu()
    {
        juce::Component::SafePointer<Preset> safe (this);
        menuShowing_ = true;
        buildPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (hamburger_.get()),
                                         [safe] (int result)
                                         {
                                             if (safe == nullptr)
                                                 return;

                                             safe->menuShowing_ = false;
                                             safe->presetMenuResult (result);
                                         });
    }

    void menuItemChosen (int result)
    {
        switch (result)
        {
            case savePreset:
                saveOverStoredPath();
                break;
            case savePresetAs:
                saveAs();
                break;
            case goToPresetFolder:
                open (getPresetFolder());
                break;
            case resizeToSmall:
                resizeBy (0.7071);
                break;
            case resizeToMedium:
                resizeBy (1.0);
                break;
            case resizeToLarge:
                resizeBy (1.4142);
                break;
            case resizeToXLarge:
                resizeBy (2.0);
                break;
            case setCurrentAsDefault:
                storeDefaultSize();
                break;
            case userManual:
                openUserManual();
                break;
            case visitMaker:
                open (juce::URL (makerWebAddress));
                break;
            default:
                break; // 0: dismissed
        }
    }

    // What a save writes and where it points: the preset form of a channel
    // and that program's channel, both taken when the user asks to save.
    struct PresetToSave
    {
        int program = 0;
        int channel = 0;
        juce::XmlElement xml{ "none" };
    };

    std::shared_ptr<const PresetToSave> takePresetToSave()
    {
        auto preset = std::make_shared<PresetToSave>();
        preset->program = juce::jlimit (0, P::numPrograms - 1, processor_->currentProgram_.load());
        preset->channel =
            juce::jlimit (0, P::numChannels - 1, processor_->programs_[preset->program].activeChannel.load());
        preset->xml = processor_->createStateXml (true);
        return preset;
    }

    // Writes the active channel's preset form to the file at `path` (relative
    // to the preset folder, or full) and shows it in the browser. A failed
    // write says so and keeps the stored path. True when written.
    bool savePresetToFile (const juce::String& path) { return savePresetToFile (path, *takePresetToSave()); }

    // The same with what was taken when the user asked: a program change
    // while the question or the dialog is open neither changes what is
    // written nor which program's channel is pointed at the file.
    bool savePresetToFile (const juce::String& path, const PresetToSave& preset)
    {
        const auto file = getPresetFolder().getChildFile (path);

        // The preset folder itself may not exist yet; sub-folders are the user's.
        if (file.getParentDirectory() == getPresetFolder())
            createUserPresetFolder();

        if (file.isDirectory() || !preset.xml.writeTo (file))
        {
            showPresetNotSaved (file.getFullPathName(), editor_);
            return false;
        }

        processor_->programs_[preset.program].presetPath[preset.channel] = file.getFullPathName();
        processor_->presetCheckPending_ = true;

        auto& browser = *editor_->topPanel_->presetList_;
        browser.rememberPreset (file, std::make_unique<juce::XmlElement> (preset.xml));
        browser.refreshPresetList();
        return true;
    }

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

    void buildMenuItemTable()
    {
        menuItems_ = {
            { savePreset, "Save Preset" },
            { savePresetAs, "Save Preset As..." },
            { goToPresetFolder, "Go to Preset Folder..." },
            { resizeToSmall, "Resize to Small" },
            { resizeToMedium, "Resize to Medium" },
            { resizeToLarge, "Resize to Large" },
            { resizeToXLarge, "Resize to X-Large" },
            { setCurrentAsDefault, "Set current as default" },
            { userManual, "User Manual" },
            { visitMaker, "Visit Varnek" },
            { userInterfaceSize, "User Interface Size" },
        };
    }

    void hamburgerClicked() { showPresetMenu(); }
    void presetMenuResult (int result) { menuItemChosen (result); }

    juce::String& activePresetPath()
    {
        auto& slot = processor_->programs_[juce::jlimit (0, P::numPrograms - 1, processor_->currentProgram_.load())];
        return slot.presetPath[juce::jlimit (0, P::numChannels - 1, slot.activeChannel.load())];
    }

    // "Save Preset": the stored path may come from a host's project or another
    // machine; one that does not name a preset file inside the preset folder
    // is not written to but asked for anew. The file and the values are fixed
    // when the question is asked, so a channel or program switched meanwhile
    // cannot redirect the save or change what it writes.
    void saveOverStoredPath()
    {
        const auto file = presetFileToSave (getPresetFolder(), activePresetPath(), processor_->presetFileExtension_);

        if (file == juce::File())
        {
            saveAs();
            return;
        }

        askBeforeSaving (file, takePresetToSave());
    }

    void askBeforeSaving (const juce::File& file, std::shared_ptr<const PresetToSave> preset)
    {
        // Centred on the editor: centred on the small menu button it would
        // cover the top bar and hang off the window's top edge.
        juce::Component::SafePointer<Preset> safe (this);
        confirmOverwritePreset (file.getFileNameWithoutExtension(), editor_,
                                [safe, path = file.getFullPathName(), preset] (int button)
                                {
                                    if (safe != nullptr)
                                        safe->overwriteConfirmed (button, path, *preset);
                                });
    }

    void overwriteConfirmed (int button, const juce::String& path, const PresetToSave& preset)
    {
        if (button == 0)
            savePresetToFile (path, preset);
    }

    void saveAs()
    {
        const auto folder = getPresetFolder();
        createUserPresetFolder();

        juce::Component::SafePointer<Preset> safe (this);
        launchSaveDialog (fileChooser_, { "Save", folder, "*." + processor_->presetFileExtension_, editor_ },
                          [safe, preset = takePresetToSave()] (const juce::File& chosen)
                          {
                              if (safe != nullptr)
                                  safe->saveAsChosen (chosen, preset);
                          });
    }

    // The extension is added when missing; an existing file is overwritten
    // only after a "YES". A file outside the preset folder may be written:
    // the browser then names it by its own name.
    void saveAsChosen (const juce::File& chosen, std::shared_ptr<const PresetToSave> preset)
    {
        if (chosen.getFileName().isEmpty())
            return;

        const auto& extension = processor_->presetFileExtension_;
        const auto file = chosen.hasFileExtension (extension)
                              ? chosen
                              : chosen.getSiblingFile (chosen.getFileName() + "." + extension);

        if (file.exists())
            askBeforeSaving (file, std::move (preset));
        else
            savePresetToFile (file.getFullPathName(), *preset);
    }

    // The editor's own size: in the standalone app the top-level window also
    // holds the title bar.
    void resizeBy (double factor)
    {
        editor_->setSize (juce::roundToInt (baseWidth_ * factor), juce::roundToInt (baseHeight_ * factor));
    }

    void storeDefaultSize()
    {
        editor_->defaultWidth_ = editor_->getWidth();
        editor_->defaultHeight_ = editor_->getHeight();
        editor_->changedSettings_ |= Varnek::defaultSizeField;
        editor_->writeSettingsFile();
    }

    void openUserManual()
    {
        const auto manual = getFolders().userManual();

        if (manual.existsAsFile())
            open (manual);
        else
            showUserManualNotFound (editor_);
    }

    template <typename Target>
    void open (const Target& target)
    {
        const auto result = getOpener().open (target);

        if (result.failed())
            showCannotOpen (result.getErrorMessage(), editor_);
    }

    JUCE_DECLARE_NON_COPYABLE (Preset)
};
} // namespace Varnek::Klavor::Menu
