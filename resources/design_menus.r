# The menus of the Design environment's bar (index 2), of the Design bar
# with the form editor's Object menu (4), of the layout editor's bar (3) and
# of the two editor bars (5 and 6). The shell builds these bars at start-up
# beside the User environment's; the design windows show and update them.
# Same record as menus.r; the item numbers stated bind, the texts are ours.

# File of the Design environment: items 1 and 2 open submenus 141 and 142,
# item 4 closes the front design window, item 13 is Quit.
resource 'MENU' 1400
    word 1400
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "File"
    pstring "New"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Open"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Close Window"
    byte 0
    byte 87
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Save"
    byte 0
    byte 83
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Revert to Saved"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Page Setup..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Print..."
    byte 0
    byte 80
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Quit"
    byte 0
    byte 81
    byte 0
    byte 0
    byte 0
end

# New, item 1 of 1400; its item 1 goes at start-up.
resource 'MENU' 141
    word 141
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "New"
    pstring "Placeholder"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Database..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Form..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Method..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Menu Bar..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Open, item 2 of 1400.
resource 'MENU' 142
    word 142
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Open"
    pstring "Database..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Form..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Method..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Edit of the Design environment: items 1, 2, 4 to 8 and 13 carry the edit
# actions, item 11 opens submenu 151, item 15 is Preferences.
resource 'MENU' 1500
    word 1500
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Edit"
    pstring "Undo"
    byte 0
    byte 90
    byte 0
    byte 0
    pstring "Redo"
    byte 0
    byte 89
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Cut"
    byte 0
    byte 88
    byte 0
    byte 0
    pstring "Copy"
    byte 0
    byte 67
    byte 0
    byte 0
    pstring "Paste"
    byte 0
    byte 86
    byte 0
    byte 0
    pstring "Clear"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Select All"
    byte 0
    byte 65
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Find..."
    byte 0
    byte 70
    byte 0
    byte 0
    pstring "Style"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Show Clipboard"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Preferences..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Style, item 11 of 1500.
resource 'MENU' 151
    word 151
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
    byte 0
    pstring "Italic"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Underline"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Align Left"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Centre"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Align Right"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Mode of the Design environment: item 1 (Design) checked while it is shown.
resource 'MENU' 1501
    word 1501
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Mode"
    pstring "Design"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "User"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Application"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Run: item 1 is enabled only while the open database runs compiled code.
# Items 6 and 7: start or stop the web server, and open its root page
# in the browser (enabled only while the server runs).
resource 'MENU' 1502
    word 1502
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Run"
    pstring "Compiled Code"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Interpreted Code"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Method..."
    byte 0
    byte 82
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Start Web Server"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Test Web Server"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Design: items 1 and 2 open submenus 161 and 162; item 7's text is item 6
# of string list 190.
resource 'MENU' 1600
    word 1600
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Design"
    pstring "Tables"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Forms"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Methods"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Menu Bars"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Lists"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Placeholder"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Compiler..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Tables, item 1 of 1600.
resource 'MENU' 161
    word 161
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Tables"
    pstring "Structure"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "New Table"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "New Field"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Forms, item 2 of 1600.
resource 'MENU' 162
    word 162
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Forms"
    pstring "Table Forms"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Project Forms"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Object, the extra menu of the Design bar with the form editor's objects;
# item 1 opens submenu 46.
resource 'MENU' 300
    word 300
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Object"
    pstring "Align"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Bring to Front"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Send to Back"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Move Forward"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Move Backward"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Group"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Ungroup"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Lock"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Unlock"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Duplicate"
    byte 0
    byte 68
    byte 0
    byte 0
    pstring "Multiple Duplicate..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Object Properties..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Object Method..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Entry Order"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "View Order"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Show Page 0"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Test Form"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Align, item 1 of 300.
resource 'MENU' 46
    word 46
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Align"
    pstring "Left Edges"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Right Edges"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Top Edges"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Bottom Edges"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Horizontal Centres"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Vertical Centres"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Layout, the layout editor's first menu.
resource 'MENU' 289
    word 289
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Layout"
    pstring "Grid"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Snap to Grid"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Rulers"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Markers"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Drawing of the layout editor: items 1 to 4 open the text colour (101),
# fill colour (103), pen colour (104) and pattern (108) palettes.
resource 'MENU' 288
    word 288
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Drawing"
    pstring "Text Colour"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Fill Colour"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Pen Colour"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Pattern"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Line Width"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Font"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Line widths, a submenu of the layout editor's bar.
resource 'MENU' 105
    word 105
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Line"
    pstring "None"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "1 Point"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "2 Points"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "3 Points"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "4 Points"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Text sizes, a submenu of the layout editor's bar.
resource 'MENU' 106
    word 106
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
    byte 0
end

# Text alignment, a submenu of the layout editor's bar.
resource 'MENU' 109
    word 109
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Align Text"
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
    pstring "Centre"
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

# Text styles, a submenu of the layout editor's bar.
resource 'MENU' 107
    word 107
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Text Style"
    pstring "Plain"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Bold"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Italic"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Underline"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Outline"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Shadow"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Sizes of the editor bars 5 and 6.
resource 'MENU' 282
    word 282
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
    byte 0
end

# Picture, the first menu of editor bar 5 (the picture editor).
resource 'MENU' 331
    word 331
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Picture"
    pstring "Close"
    byte 0
    byte 87
    byte 0
    byte 0
    pstring "Save"
    byte 0
    byte 83
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Zoom In"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Zoom Out"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Tools"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Edit of the editor bars 5 and 6.
resource 'MENU' 332
    word 332
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Edit"
    pstring "Undo"
    byte 0
    byte 90
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Cut"
    byte 0
    byte 88
    byte 0
    byte 0
    pstring "Copy"
    byte 0
    byte 67
    byte 0
    byte 0
    pstring "Paste"
    byte 0
    byte 86
    byte 0
    byte 0
    pstring "Clear"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Select All"
    byte 0
    byte 65
    byte 0
    byte 0
    byte 0
end

# Text, the first menu of editor bar 6 (the text resource editor).
resource 'MENU' 333
    word 333
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Text"
    pstring "Close"
    byte 0
    byte 87
    byte 0
    byte 0
    pstring "Save"
    byte 0
    byte 83
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Find..."
    byte 0
    byte 70
    byte 0
    byte 0
    pstring "Replace..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Item 1: the title of the font menu (281) of the editor bars.
resource 'STR#' 70 "Font menu"
    "Font"
end

# Item 6: the text of item 7 of the Design menu (1600).
resource 'STR#' 190 "Design menu texts"
    ""
    ""
    ""
    ""
    ""
    "Toolbox..."
end
