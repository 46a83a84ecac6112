# The program's own menus ('MENU'): the record of the toolbox layer stored
# big-endian (id, width, height, definition routine, enable flags, title,
# then each item's text and its icon, key, mark and style bytes, and a zero
# byte). A text of one "-" is a separator. Item numbers that the shell uses
# are stated beside each menu; the texts are ours.

# File of the user environment. At start-up item 1 goes, then items 8 to 11
# of what remains; what stays: 1 Open (submenu 172), 3 Import (173),
# 4 Export (174), 6 the server's cache flush, 8 the print job dialog,
# 9 Print (the selection with the output form), 11 Quit.
resource 'MENU' 1700
    word 1700
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "File"
    pstring "Placeholder"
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
    pstring "Import"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Export"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Flush Cache"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Spare 1"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Spare 2"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Spare 3"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Spare 4"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Print Job..."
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

# Submenu of File item 1; its item 2 goes at start-up. What stays: 1 opens
# another database, 2 another data file.
resource 'MENU' 172
    word 172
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
    pstring "Unused"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Data File..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Submenu of File item 3.
resource 'MENU' 173
    word 173
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Import"
    pstring "Text..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "ODBC..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Submenu of File item 4.
resource 'MENU' 174
    word 174
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Export"
    pstring "Text..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "ODBC..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Edit of the user environment: items 1, 2, 4 to 8 and 10 carry the edit
# actions, item 12 is Preferences.
resource 'MENU' 1701
    word 1701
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

# Edit of the application environment, put into the application's own menu
# bars: items 1, 2, 4 to 8 carry the edit actions (Undo, Redo, Cut, Copy,
# Paste, Clear, Select All), item 10 shows the clipboard.
resource 'MENU' 1704
    word 1704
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
    pstring "Show Clipboard"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# The environments: 1 Design, 2 User (checked while it runs),
# 3 Application.
resource 'MENU' 1702
    word 1702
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

# Methods and the web server; item 1 starts disabled. 3 Execute Method,
# 4 the runtime explorer; 6 starts or stops the web server, 7 opens its
# root page in the browser (enabled only while the server runs).
resource 'MENU' 1703
    word 1703
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Run"
    pstring "Last Method"
    byte 0
    byte 0
    byte 0
    byte 128
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Execute Method..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Runtime Explorer..."
    byte 0
    byte 0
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

# Records: 1 New Record, 2 New Records (one after another), 3 Modify
# Record, 5 Show All, 6 Show Subset, 7 Query (submenu 181), 9 Order By,
# 11 shows or hides the table list, 13 Apply Formula.
resource 'MENU' 1800
    word 1800
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Records"
    pstring "New Record"
    byte 0
    byte 78
    byte 0
    byte 0
    pstring "New Records..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Modify Record"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Show All"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Show Subset"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Query"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Order By..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Table List"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Apply Formula..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Submenu of Records item 7: 1 the query editor, 2 query by example,
# 3 the query editor's second mode, 4 query by formula.
resource 'MENU' 181
    word 181
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Query"
    pstring "Query Editor..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Query by Example..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Query in Form..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Query by Formula..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# Tools: 1 Quick Report, 2 Labels, 3 Graph; the plug-ins' windows are
# listed from item 5.
resource 'MENU' 1801
    word 1801
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Tools"
    pstring "Quick Report..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Labels..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Graph..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end

# The Windows menu: five items of its own, then a separator and the open
# windows (added at run time).
resource 'MENU' 1601
    word 1601
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Windows"
    pstring "Tile"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Cascade"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Arrange Icons"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Close All"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Next Window"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
# Texts of the program's menus built in code. Item 1: the one item of the
# application menu (menu 1). Items 9 to 12 belong to the Help menu: the
# file name (without extension) of the program's help and of the design
# help, the label of the program's help item and the prefix of the labels
# of the other help items.
resource 'STR#' 13 "Menu texts"
    "About KQClient..."
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "KQClient"
    "KQDesign"
    "KQClient Help"
    "Help: "
end
# Item 1: the title of an application menu bar's first menu after which the
# Edit menu goes (before the bar's menus otherwise).
resource 'STR#' 79 "Edit menu place"
    "File"
end

# Help, the last menu of every menu bar of the frame. The help files found
# (the program's, those of the open database's local folder and the
# database's own) are listed above its one fixed item, a caption.
resource 'MENU' 16490
    word 16490
    word 0
    word 0
    long 0
    long 0xFFFFFFFD
    pstring "Help"
    pstring "Help Files"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
