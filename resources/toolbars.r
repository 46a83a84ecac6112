# The main toolbar of the program (app/shell/MainToolbar): its dock view's
# description, the toolbar docked at its top and the status bar under it,
# and the descriptions of their controls. Stored big-endian; the loader puts
# the numbers into the machine's order. The commands 9101 to 9141 are the
# toolbar's own (MainToolbar.h); the texts are ours.

# 'XDOK': the menu toolbar, the status bar, the count of toolbars, their ids.
resource 'XDOK' 1000
    word 1003
    word 1002
    word 1
    word 1001
end

# 'XBAR': dock side (2 top), flags (visible, gripper), x, y, the title in a
# 32-byte slot, the item count, then each item's kind and control id.
resource 'XBAR' 1001
    byte 2
    byte 0xA0
    long 0
    long 0
    pstring "Main"
    hex "000000000000000000000000000000000000000000000000000000"
    word 6
    long 0x58425554
    word 1010
    long 0x58425554
    word 1011
    long 0x58425554
    word 1012
    long 0x58535043
    word 0
    long 0x58454454
    word 1020
    long 0x58445250
    word 1021
end

# The status bar: its items after 'XTAB' stand on its right.
resource 'XBAR' 1002
    byte 0
    byte 0x80
    long 0
    long 0
    pstring ""
    hex "00000000000000000000000000000000000000000000000000000000000000"
    word 2
    long 0x58544142
    word 0
    long 0x58545854
    word 1030
end

# 'XBUT': command, x, y, width, height, the title in a 32-byte slot, icon
# set id, a word, flags.
resource 'XBUT' 1010
    long 9101
    long 0
    long 0
    long 60
    long 22
    pstring "Count"
    hex "0000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    byte 0
end

resource 'XBUT' 1011
    long 9102
    long 0
    long 0
    long 60
    long 22
    pstring "Find"
    hex "000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    byte 0
end

resource 'XBUT' 1012
    long 9103
    long 0
    long 0
    long 60
    long 22
    pstring "Print"
    hex "0000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    byte 0
end

# 'XEDT': the place, a title slot, two words, the input filter kind (0 none).
resource 'XEDT' 1020
    long 9110
    long 0
    long 0
    long 120
    long 22
    pstring ""
    hex "00000000000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    word 0
end

# 'XDRP': the place, a title slot, two words, the filter kind, the choice
# kind, the maximum rows, flags and the item count (the choices are the
# command's own).
resource 'XDRP' 1021
    long 9111
    long 0
    long 0
    long 110
    long 22
    pstring ""
    hex "00000000000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    word 0
    long 0
    byte 5
    byte 0
    word 0
    word 0
end

# 'XTXT': the place, a word and the column width.
resource 'XTXT' 1030
    long 9120
    long 0
    long 0
    long 300
    long 16
    word 0
    word 0
end

# The menu toolbar: docked at the top below the main bar, hidden until the
# toolbars dialog shows it; flags: gripper and close button. Its titles are
# 'XMBU' menu buttons whose 'XMNU' menus choose the toolbar's commands and
# the bar's own messages (31 hide, 33 the toolbars dialog).
resource 'XMBA' 1003
    byte 2
    byte 0x30
    long 0
    long 40
    pstring "Menus"
    hex "0000000000000000000000000000000000000000000000000000"
    hex "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    word 2
    long 0x584D4255
    word 1040
    long 0x584D4255
    word 1041
end

# 'XMBU': the place, a title slot, two words, the menu's kind and id.
resource 'XMBU' 1040
    long 9140
    long 0
    long 0
    long 60
    long 20
    pstring "Records"
    hex "000000000000000000000000000000000000000000000000"
    word 0
    word 0
    ostype 'TEXT'
    word 1050
end

resource 'XMBU' 1041
    long 9141
    long 0
    long 0
    long 60
    long 20
    pstring "Bar"
    hex "00000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    ostype 'TEXT'
    word 1051
end

resource 'XMNU' 1050
    pstring "Records"
    hex "000000000000000000000000000000000000000000000000"
    long 9140
    word 3
    pstring "Count"
    hex "0000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    long 9101
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
    pstring "Find"
    hex "000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    long 9102
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
    pstring "Print"
    hex "0000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    long 9103
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
end

resource 'XMNU' 1051
    pstring "Bar"
    hex "00000000000000000000000000000000000000000000000000000000"
    long 9141
    word 2
    pstring "Hide"
    hex "000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    long 31
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
    pstring "Toolbars..."
    hex "0000000000000000000000000000000000000000"
    word 0
    word 0
    long 33
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
end
