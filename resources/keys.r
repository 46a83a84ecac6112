# Names of keys and modifiers in keyboard shortcuts.

# The key-name list of the shortcut texts and the shortcut editors. Items 2
# to 4 name the modifiers (command, option, shift); items 5 to 37 are the
# special-key positions: 5-19 F1 to F15, 20 Help, 21 Forward Delete, 22 Home,
# 23 End, 24 Page Up, 25 Page Down, 26-29 the arrows (left, right, up, down),
# 30 Tab, 31 Space, 33 Delete, 34 Enter, 35 Escape, 37 Return. Items 1, 32
# and 36 name no key.
resource 'STR#' 9000 "Key names"
    ""
    "Ctrl"
    "Alt"
    "Shift"
    "F1"
    "F2"
    "F3"
    "F4"
    "F5"
    "F6"
    "F7"
    "F8"
    "F9"
    "F10"
    "F11"
    "F12"
    "F13"
    "F14"
    "F15"
    "?"
    "Del"
    "Home"
    "End"
    "Page Up"
    "Page Down"
    "Left Arrow"
    "Right Arrow"
    "Up Arrow"
    "Down Arrow"
    "Tab"
    "Space"
    ""
    "Back Space"
    "Enter"
    "Esc"
    ""
    "Return"
end
