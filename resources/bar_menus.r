# The framework's text menus of a toolbar ('XMNU': a 32-byte Pascal title,
# the menu's command, the item count, then 48-byte items: a 32-byte Pascal
# text, an icon id, a word, the item's command, its kind, its flags and a
# value). A right-button press on a docked bar shows 9001, on a floating
# one 9000; the commands are the bar's messages 31 (hide), 32 (dock) and
# 33 (the toolbars dialog), and the menus' own command 9000 (the bar's
# menu) enables them.

resource 'XMNU' 9000
    pstring "Toolbar"
    hex "000000000000000000000000000000000000000000000000"
    long 9000
    word 3
    pstring "Dock"
    hex "000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    long 32
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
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

resource 'XMNU' 9001
    pstring "Toolbar"
    hex "000000000000000000000000000000000000000000000000"
    long 9000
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

# The close button of a menu toolbar ('XBUT': command, place, a title slot,
# icon set id, a word, flags): it hides the bar (message 31).
resource 'XBUT' 9054
    long 31
    long 0
    long 0
    long 20
    long 20
    pstring "x"
    hex "000000000000000000000000000000000000000000000000000000000000"
    word 0
    word 0
    byte 0
end
