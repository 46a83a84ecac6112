// The menus as the application environment reaches them: the menu bar it
// shows, the menu commands of clicks in the bar and of keys, the Quit item
// and the commands the shell carries out itself; the framework's menu layer
// (commands refreshing menus, frames' text pop-up menus).
#pragma once

void RegisterMenusWiring();
void UnregisterMenusWiring();
