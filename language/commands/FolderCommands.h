// The folder commands: the machine's and the user's names, the temporary
// folder, a volume's space, the folders and documents in a folder,
// creating, testing and deleting paths. Folder paths end with "/".
#pragma once

void RegisterFolderCommands();
