// The user and group commands: the lists and properties of users and
// groups, new users, deleted users, passwords, the current user and
// group membership. The users and groups are the served structure's, held
// by the client as the password tables; the server checks every change
// against the logged-in user's rights and keeps passwords only as hashes.
#pragma once

void RegisterUserCommands();
