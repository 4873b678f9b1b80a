/*
 * Shows a popup menu from a button and carries out the chosen entry: saving the state as a preset
 * file, opening a folder, manual or web page, or resizing the editor. A click goes from
 * showPresetMenu() through an asynchronous callback to menuItemChosen(), which picks the action by
 * item id. Saving takes a snapshot with takePresetToSave(), carries it through the question or
 * dialog and ends in savePresetToFile(). Menus, dialogs and questions answer later, so their
 * callbacks hold a SafePointer and do nothing once the component is gone.
 */
#include "gui/presets/PresetMenu.h"

#include "gui/PluginEditor.h"
#include "gui/presets/FileWriter.h"
#include "plugin/FileNames.h"
#include "plugin/PluginProcessor.h"

namespace Varnek::Klavor::Menu
{
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                juce::ComboBox& box)
{
    g.setFont (getDefaultTextFont());

    // Passing true counts the box's children too, so a pointer resting on the text label is still
    // a hover.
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

    // In a box 60 wide and 30 high with a code 21 wide, a is 14, b is 2 and half is 19. The
    // underline then starts at x 20, y 20 and is 20 wide; the code sits above it from y 8 to 18,
    // leaving a gap of 2. At a height of 16 or less, a and b are both 0 and the underline has no
    // height.
    const int w = std::max (0, width);
    const int a = std::max (0, height - 16);
    const int b = std::min (2, a);
    const int half = (w - g.getCurrentFont().getStringWidth (code)) / 2;
    g.fillRoundedRectangle ((float) (half + 1), (float) (a - b + 8), (float) std::max (0, w - 2 * half - 2), (float) b,
                            0.1f);

    g.setColour (foregroundGrey);
    g.drawText (code, 0, 8, w, (a - b) - std::min (2, a - b), juce::Justification::centred, true);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (!box.isMouseOver (true))
        return;

    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
template <typename P, typename E>
Preset<P, E>::Preset (P* processor, E* editor, int baseWidth, int baseHeight)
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

template <typename P, typename E>
Preset<P, E>::~Preset()
{
    if (menuShowing_)
        juce::PopupMenu::dismissAllActiveMenus();
}

template <typename P, typename E>
void Preset<P, E>::resized()
{
    hamburger_->setBounds (getLocalBounds());
}

template <typename P, typename E>
juce::PopupMenu Preset<P, E>::buildPresetMenu()
{
    juce::PopupMenu menu;
    // operator[] adds an empty text for an id the table lacks, so a new item also needs its entry
    // in buildMenuItemTable().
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
    // The id serves only to look up the text here. The submenu is added without a result id, so
    // menuItemChosen() needs no case for it.
    menu.addSubMenu (menuItems_[userInterfaceSize], sizes, true);

    menu.addSeparator();
    menu.setLookAndFeel (&lookAndFeel_);
    return menu;
}

template <typename P, typename E>
void Preset<P, E>::showPresetMenu()
{
    juce::Component::SafePointer<Preset> safe (this);
    menuShowing_ = true;
    buildPresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (hamburger_.get()),
                                     [safe] (int result)
                                     {
                                         if (safe == nullptr)
                                             return;

                                         // Cleared before the choice is acted on: this menu has
                                         // closed, and a destructor that still saw true would
                                         // dismiss menus that belong to others.
                                         safe->menuShowing_ = false;
                                         safe->presetMenuResult (result);
                                     });
}

template <typename P, typename E>
void Preset<P, E>::menuItemChosen (int result)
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
        // Each size has about twice the area of the one before: the factors squared give 0.5, 1, 2
        // and 4.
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

// The program is fixed first because the channel is read from that program's slot. Both numbers
// are clamped since savePresetToFile() later uses them as indexes: with 8 programs, a 9 would
// become 7 and a -1 would become 0.
template <typename P, typename E>
std::shared_ptr<const typename Preset<P, E>::PresetToSave> Preset<P, E>::takePresetToSave()
{
    auto preset = std::make_shared<PresetToSave>();
    preset->program = juce::jlimit (0, P::numPrograms - 1, processor_->currentProgram_.load());
    preset->channel = juce::jlimit (0, P::numChannels - 1, processor_->programs_[preset->program].activeChannel.load());
    preset->xml = processor_->createStateXml (true);
    return preset;
}

template <typename P, typename E>
bool Preset<P, E>::savePresetToFile (const juce::String& path)
{
    return savePresetToFile (path, *takePresetToSave());
}

template <typename P, typename E>
bool Preset<P, E>::savePresetToFile (const juce::String& path, const PresetToSave& preset)
{
    // getChildFile() returns a full path unchanged, which is how a file outside the preset folder
    // gets here from saveAsChosen().
    const auto file = getPresetFolder().getChildFile (path);

    // The preset folder itself may not exist yet; sub-folders are the user's.
    if (file.getParentDirectory() == getPresetFolder())
        createUserPresetFolder();

    // Written whole or not at all: a full disk or a read-only file leaves the
    // preset as it was, and the user is told.
    if (isDirectoryOnDisk (file) || Varnek::writeXmlChecked (file, preset.xml).failed())
    {
        showPresetNotSaved (fileNameForDisplay (file.getFullPathName()), editor_);
        return false;
    }

    // The full name is stored even when `path` was relative. This must stay below the early
    // return, or a failed write would leave the channel pointing at a file that was not saved.
    processor_->programs_[preset.program].presetPath[preset.channel].set (file.getFullPathName());
    processor_->presetCheckPending_ = true;

    auto& browser = *editor_->topPanel_->presetList_;
    // The snapshot is const and may be shared with a callback, so the browser gets its own copy of
    // the XML.
    browser.rememberPreset (file, std::make_unique<juce::XmlElement> (preset.xml));
    browser.refreshPresetList();
    return true;
}

template <typename P, typename E>
void Preset<P, E>::buildMenuItemTable()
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

template <typename P, typename E>
void Preset<P, E>::hamburgerClicked()
{
    showPresetMenu();
}

template <typename P, typename E>
void Preset<P, E>::presetMenuResult (int result)
{
    menuItemChosen (result);
}

template <typename P, typename E>
SharedPresetPath& Preset<P, E>::activePresetPath()
{
    return processor_->getCurrentSlot().activePresetPath();
}

template <typename P, typename E>
void Preset<P, E>::saveOverStoredPath()
{
    const auto file = presetFileToSave (getPresetFolder(), activePresetPath(), processor_->presetFileExtension_);

    // A default juce::File means the stored path gives no file to save to. saveAs() takes its own
    // snapshot, so none is taken before this check.
    if (file == juce::File())
    {
        saveAs();
        return;
    }

    askBeforeSaving (file, takePresetToSave());
}

template <typename P, typename E>
void Preset<P, E>::askBeforeSaving (const juce::File& file, std::shared_ptr<const PresetToSave> preset)
{
    // Centred on the editor: centred on the small menu button it would
    // cover the top bar and hang off the window's top edge.
    juce::Component::SafePointer<Preset> safe (this);
    // The callback holds its own copy of the path and a share of the snapshot, so both outlive
    // this call.
    confirmOverwritePreset (fileNameForDisplay (file.getFileNameWithoutExtension()), editor_,
                            [safe, path = file.getFullPathName(), preset] (int button)
                            {
                                if (safe != nullptr)
                                    safe->overwriteConfirmed (button, path, *preset);
                            });
}

template <typename P, typename E>
void Preset<P, E>::overwriteConfirmed (int button, const juce::String& path, const PresetToSave& preset)
{
    // Button 0 is the "YES"; any other value leaves the file as it is.
    if (button == 0)
        savePresetToFile (path, preset);
}

template <typename P, typename E>
void Preset<P, E>::saveAs()
{
    const auto folder = getPresetFolder();
    createUserPresetFolder();

    juce::Component::SafePointer<Preset> safe (this);
    // The capture runs takePresetToSave() while the callback is being built, before the dialog
    // appears. A std::function must be copyable, which a shared_ptr allows and a unique_ptr would
    // not. The chooser sits in a member because it has to live on after this method returns.
    launchSaveDialog (fileChooser_, { "Save", folder, "*." + processor_->presetFileExtension_, editor_ },
                      [safe, preset = takePresetToSave()] (const juce::File& chosen)
                      {
                          if (safe != nullptr)
                              safe->saveAsChosen (chosen, preset);
                      });
}

template <typename P, typename E>
void Preset<P, E>::saveAsChosen (const juce::File& chosen, std::shared_ptr<const PresetToSave> preset)
{
    // A cancelled dialog hands over a default juce::File, whose name is empty.
    if (chosen.getFileName().isEmpty())
        return;

    const auto& extension = processor_->presetFileExtension_;
    // The extension is added to the whole name, not put in place of what follows the last dot:
    // with "abc" as the extension, "Lead.v2" becomes "Lead.v2.abc". Doing this before the exists()
    // test makes the question concern the file that will be written.
    const auto file =
        chosen.hasFileExtension (extension) ? chosen : chosen.getSiblingFile (chosen.getFileName() + "." + extension);

    // exists() is also true for a folder of that name; savePresetToFile() refuses that one after
    // the question.
    if (file.exists())
        askBeforeSaving (file, std::move (preset));
    else
        savePresetToFile (file.getFullPathName(), *preset);
}

template <typename P, typename E>
void Preset<P, E>::resizeBy (double factor)
{
    // Scales the base size, not the current one, so choosing the same entry twice changes nothing
    // more. A base of 800 by 600 at 0.7071 gives 566 by 424 after rounding.
    editor_->setSize (juce::roundToInt (baseWidth_ * factor), juce::roundToInt (baseHeight_ * factor));
}

template <typename P, typename E>
void Preset<P, E>::storeDefaultSize()
{
    editor_->defaultWidth_ = editor_->getWidth();
    editor_->defaultHeight_ = editor_->getHeight();
    // The flag is added with |= so that those set earlier are kept.
    editor_->changedSettings_ |= Varnek::defaultSizeField;

    // The user asked for it: a full disk or a folder that may not be written is said.
    if (!editor_->writeSettingsFile())
        showSettingsNotSaved (fileNameForDisplay (getFolders().settingsFile().getFullPathName()), editor_);
}

template <typename P, typename E>
void Preset<P, E>::openUserManual()
{
    const auto manual = getFolders().userManual();

    if (manual.existsAsFile())
        open (manual);
    else
        showUserManualNotFound (editor_);
}

// Files, folders and web addresses share this one way of reporting a failure; the target keeps its
// type, which selects the opener's overload.
template <typename P, typename E>
template <typename Target>
void Preset<P, E>::open (const Target& target)
{
    const auto result = getOpener().open (target);

    if (result.failed())
        showCannotOpen (result.getErrorMessage(), editor_);
}

// Has to stay below the definitions above: an explicit instantiation covers only the members
// already defined at this point, and the header's extern declaration keeps other sources from
// making their own.
template class Preset<KlavorDroviaAudioProcessor, KlavorDroviaAudioProcessorEditor>;
} // namespace Varnek::Klavor::Menu
