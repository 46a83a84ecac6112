// The program's menus: the application environment's answers (the process's menu
// bar, the custom and standard items, the method a menu item runs, the
// clipboard's window, the modeless dialogs' and plug-ins' windows, the user's
// window rectangle), the menu bars methods change, the input forms' and modal
// dialogs' menus, the plug-ins' windows, the sounds and the help files.
#pragma once

class DialogMenuDelegate;
class EntryMenuDelegate;
class ExternalWindowList;
class HelpFilesDelegate;
class MenuBarDelegate;
class SoundDelegate;
class ApplicationEnvironmentDelegate;

ApplicationEnvironmentDelegate& ProgramEnvironmentDelegate();
MenuBarDelegate& ApplicationMenuBarsDelegate();
EntryMenuDelegate& InputFormEntryMenus();
DialogMenuDelegate& DialogDimmedMenus();
ExternalWindowList& PluginExternalWindowList();
SoundDelegate& ShellSounds();
HelpFilesDelegate& ShellHelpFiles();
