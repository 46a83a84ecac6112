# The tool windows of the program's own toolkit: a window's place and size
# come from its 'DLOG' (below the menu bar and toolbar band; a rectangle
# off the screen is centred), its views from the 'DITL' of the same id (per item: four
# unused bytes, the rectangle top, left, bottom, right, the kind byte, the
# data as a length and bytes, a pad byte after odd data), and the settings
# every item takes from the 'Item' of that id (font and size -1 for the
# toolkit's defaults, style, values, justification, tag).

# The structure browser (kqclient --show-tool-window 128): the open
# database's tables with their fields in a tree list (item 2, a user item
# the window replaces), an "Expand all" check box and a Close button.
resource 'DLOG' 128 "Structure browser"
    word 100
    word 100
    word 370
    word 460
    word 0
    byte 1
    byte 0
    byte 1
    byte 0
    long 0
    word 128
    pstring "Structure"
end

resource 'DITL' 128 "Structure browser"
    word 5
    long 0
    word 8
    word 12
    word 24
    word 348
    byte 8
    pstring "Tables and fields of the open database"
    long 0
    word 30
    word 12
    word 206
    word 348
    byte 0
    pstring ""
    long 0
    word 212
    word 12
    word 228
    word 348
    byte 8
    pstring "Return edits the selected name; Escape closes."
    long 0
    word 234
    word 12
    word 236
    word 348
    byte 64
    byte 2
    word 824
    long 0
    word 242
    word 12
    word 260
    word 160
    byte 5
    pstring "Expand all"
    long 0
    word 240
    word 268
    word 260
    word 348
    byte 4
    pstring "Close"
    byte 0
end

resource 'Item' 128 "Structure browser"
    word 0xFFFF
    word 0xFFFF
    byte 0
    byte 0
    word 0
    word 0
    word 0
    word 0
    word 0
    word 0xFFFF
    word 0xFFFF
    word 0
end

# The property menus of tool-window views. The marker names: a view's menu
# entry with one of these texts opens the standard submenu of that kind
# (1 fonts, 2 sizes, 3 alignments, 4 styles, 5 fields, 6 formats); the menu
# shows the entry without its first character.
resource 'STR#' 658 "Property menu markers"
    ">Font"
    ">Size"
    ">Alignment"
    ">Style"
    ">Fields"
    ">Format"
end

# The structure browser's list: its property menu.
resource 'STR#' 700 "Structure browser properties"
    ">Font"
    ">Size"
    ">Style"
    ">Alignment"
end

# The standard submenus; a menu's own id is the one the property menu
# knows it by (it fits the item's mark byte).
resource 'MENU' 852 "Styles"
    word 6
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Style"
    pstring "Plain"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Bold"
    byte 0
    byte 0
    byte 0
    byte 1
    pstring "Italic"
    byte 0
    byte 0
    byte 0
    byte 2
    pstring "Underline"
    byte 0
    byte 0
    byte 0
    byte 4
    byte 0
end

resource 'MENU' 853 "Alignments"
    word 2
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Alignment"
    pstring "Default"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Left"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Center"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Right"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

resource 'MENU' 854 "Sizes"
    word 3
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Size"
    pstring "9"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "10"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "12"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "14"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "18"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "24"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "36"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Other…"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

resource 'MENU' 855 "Fonts"
    word 4
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Font"
    pstring "Liberation Sans"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Liberation Serif"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Liberation Mono"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# The message alert: the text given (parameter text 0) in item 2, an OK
# button as item 1, and item 4, a user item the alert leaves blank.
resource 'DLOG' 301 "Message"
    word 100
    word 100
    word 220
    word 452
    word 0
    byte 1
    byte 0
    byte 0
    byte 0
    long 0
    word 301
    pstring "Message"
end

resource 'DITL' 301 "Message"
    word 3
    long 0
    word 84
    word 264
    word 104
    word 340
    byte 4
    pstring "OK"
    long 0
    word 12
    word 60
    word 76
    word 340
    byte 8
    pstring "^0"
    long 0
    word 84
    word 12
    word 104
    word 200
    byte 8
    pstring ""
    long 0
    word 12
    word 12
    word 44
    word 44
    byte 0
    pstring ""
end

resource 'Item' 301 "Message"
    word 0xFFFF
    word 0xFFFF
    byte 0
    byte 0
    word 0
    word 0
    word 0
    word 0
    word 0
    word 0xFFFF
    word 0xFFFF
    word 0
end
