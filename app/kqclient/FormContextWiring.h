// The commands about the running call's form reach the form runtime: its
// pages, timer, character setting, list row, edited text, table and
// focused object, and the rejection of the record an entry accepts.
#pragma once

void RegisterFormContextWiring();
void UnregisterFormContextWiring();
