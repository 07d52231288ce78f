#include "editor/ZendravoxAudioProcessorEditor.h"
#include "engine/Tables.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // declared by no BSD header
#endif

namespace
{
enum PresetMenuItem
{
    initItem = 1,
    saveItem = 2,
    renameItem = 3,
    openFolderItem = 4,
    firstPresetItem = 1000
};
} // namespace

void ZendravoxAudioProcessorEditor::revealFolderToUser (const juce::File& folder)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework's reveal goes through "/bin/sh -c" here, which would run a "$(...)" in the
    // path; the file browser is started with the path as a plain argument instead. An opener
    // started as the host's own child would stay a zombie until the host exits, as nobody waits
    // for it: a child that exits at once starts it and is reaped here, and the opener passes to
    // init. Everything is made before the fork, since the host's other threads may hold locks
    // that the child would wait on for ever.
    const auto path = folder.getFullPathName().toStdString();
    char opener[] = "xdg-open";
    char* const arguments[] = { opener, const_cast<char*> (path.c_str()), nullptr };

    // The opener's output goes nowhere, as from the framework's child processes.
    posix_spawn_file_actions_t quiet;
    if (posix_spawn_file_actions_init (&quiet) != 0)
        return;
    posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2 (&quiet, STDOUT_FILENO, STDERR_FILENO);

    // posix_spawnp, unlike a second fork, runs no fork handlers in the child. When no opener
    // is found nothing happens, as before.
    const auto starter = fork();
    if (starter == 0)
    {
        pid_t openerId = 0;
        _exit (posix_spawnp (&openerId, opener, &quiet, nullptr, arguments, environ) == 0 ? 0 : 1);
    }
    if (starter > 0)
        while (waitpid (starter, nullptr, 0) < 0 && errno == EINTR)
            continue;
    posix_spawn_file_actions_destroy (&quiet);
#else
    folder.revealToUser();
#endif
}

juce::PopupMenu ZendravoxAudioProcessorEditor::buildPresetMenu (const PresetList& list) const
{
    const auto isCurrent = [this] (const PresetEntry& entry) { return entry.name == audioProcessor.presetName; };

    juce::PopupMenu allPresets;
    for (int i = 0; i < list.size(); ++i)
        allPresets.addItem (firstPresetItem + i, list[i].name, true, isCurrent (list[i]));

    juce::PopupMenu categories;
    for (const auto& category : presetCategories)
    {
        juce::PopupMenu submenu;
        bool holdsCurrent = false;
        for (int i = 0; i < list.size(); ++i)
        {
            if (list[i].category != category)
                continue;
            submenu.addItem (firstPresetItem + i, list[i].name, true, isCurrent (list[i]));
            holdsCurrent = holdsCurrent || isCurrent (list[i]);
        }
        if (submenu.getNumItems() > 0)
            categories.addSubMenu (category, submenu, true, nullptr, holdsCurrent);
    }

    juce::PopupMenu menu;
    menu.addItem (initItem, "Init");
    menu.addSeparator();
    menu.addSubMenu ("All Presets", allPresets, allPresets.getNumItems() > 0);
    menu.addSubMenu ("Categories", categories, categories.getNumItems() > 0);
    menu.addSeparator();
    menu.addItem (saveItem, "Save preset...");
    menu.addItem (renameItem, "Rename");
    menu.addItem (openFolderItem, "Open presets folder");
    return menu;
}

void ZendravoxAudioProcessorEditor::showPresetMenu()
{
    const auto list = audioProcessor.presetManager.getPresetsSortedByName();
    const auto area = localAreaToGlobal (presetNameLabel.getBounds());

    // The host may close the editor while the menu is open; the answer then does nothing.
    juce::Component::SafePointer<ZendravoxAudioProcessorEditor> editor (this);
    ++openMenuCount; // so the destructor takes the menu away with the editor
    buildPresetMenu (list).showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea (area).withMinimumWidth (area.getWidth() / 2),
        [editor, list] (int result)
        {
            if (editor != nullptr)
            {
                --editor->openMenuCount;
                editor->presetMenuItemChosen (result, list);
            }
        });
}

void ZendravoxAudioProcessorEditor::presetMenuItemChosen (int result, const PresetList& list)
{
    switch (result)
    {
    case initItem:
        for (auto* parameter : audioProcessor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
        setPresetName ("Init");
        return;

    case saveItem:
        showSavePresetDialog();
        return;

    case renameItem:
        presetNameLabel.setEditable (true, false, false);
        presetNameLabel.showEditor();
        return;

    case openFolderItem:
    {
        const auto folder = PresetManager::getPresetFolder();
        folder.createDirectory();
        revealPresetFolder (folder);
        return;
    }

    default:
        break;
    }

    const auto index = result - firstPresetItem;
    if (juce::isPositiveAndBelow (index, list.size()))
        loadPresetEntry (list.getReference (index));
}

void ZendravoxAudioProcessorEditor::loadPresetEntry (const PresetEntry& entry)
{
    // The host's program display follows a factory preset, even when its load then fails.
    if (entry.isFactory)
    {
        const auto& factory = audioProcessor.presetManager.factoryPresets;
        for (int i = 0; i < factory.size(); ++i)
            if (factory.getReference (i).name == entry.name)
                audioProcessor.currentProgram = i;
    }

    const auto name = audioProcessor.presetManager.loadPreset (entry);
    if (name.isNotEmpty())
        setPresetName (name);
}

void ZendravoxAudioProcessorEditor::showSavePresetDialog()
{
    auto dialog = std::make_unique<juce::AlertWindow> (
        "Save preset", "Name and category of the sound:", juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor ("name", audioProcessor.presetName == "Init" ? juce::String() : audioProcessor.presetName,
                           "Name");
    dialog->addComboBox ("category", presetCategories, "Category");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    saveDialog = std::move (dialog);

    // A dialog replaced by a newer one, or deleted with the editor, still reports when it goes;
    // only the answer of the dialog that is open now may save or close anything.
    juce::Component::SafePointer<ZendravoxAudioProcessorEditor> editor (this);
    juce::Component::SafePointer<juce::AlertWindow> thisDialog (saveDialog.get());
    saveDialog->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [editor, thisDialog] (int result)
                                     {
                                         if (editor != nullptr && thisDialog != nullptr &&
                                             editor->saveDialog.get() == thisDialog.getComponent())
                                             editor->savePresetDialogFinished (result);
                                     }),
                                 false);
}

void ZendravoxAudioProcessorEditor::savePresetDialogFinished (int result)
{
    if (result == 1 && saveDialog != nullptr)
    {
        const auto name = saveDialog->getTextEditorContents ("name").trim();
        const auto category = saveDialog->getComboBoxComponent ("category")->getText();
        const auto error = audioProcessor.presetManager.savePreset (name, category);

        if (error.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save preset", error);
        else
            setPresetName (name);
    }

    saveDialog.reset();
}

void ZendravoxAudioProcessorEditor::stepPreset (int delta)
{
    const auto list = audioProcessor.presetManager.getPresetsByCategory();
    const auto n = list.size();
    if (n == 0)
        return;

    int current = -1;
    for (int i = 0; i < n && current < 0; ++i)
        if (list.getReference (i).name == audioProcessor.presetName)
            current = i;

    // Without a current entry (after "Init" or a rename) the arrows start at either end.
    const auto target = current >= 0 ? (n + current + delta) % n : (delta > 0 ? 0 : n - 1);
    loadPresetEntry (list.getReference (target));
}

void ZendravoxAudioProcessorEditor::setPresetName (const juce::String& name)
{
    audioProcessor.presetName = name;
    presetNameLabel.setText (name, juce::dontSendNotification);
}

void ZendravoxAudioProcessorEditor::onPresetNameEdited()
{
    // Kept exactly as typed: the name lives only in the sound's state, no file is renamed.
    audioProcessor.presetName = presetNameLabel.getText();
    presetNameLabel.setEditable (false, false, false);
}
