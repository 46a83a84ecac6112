# The context menu of a list box in the form editor ('XMNU', the layout of
# bar_menus.r). A right-button press on a column or a header offers all four
# commands; one right of the last column only the first and the last. The
# commands are the design view's 101 (insert a column before the clicked
# one), 102 (duplicate the clicked column), 103 (delete it) and 104 (show
# the columns whose visible property is off; checked while they are shown);
# the menu's own command 100 enables them.

resource 'XMNU' 100
    pstring "List Box"
    hex "0000000000000000000000000000000000000000000000"
    long 100
    word 4
    pstring "Insert Column"
    hex "000000000000000000000000000000000000"
    word 0
    word 0
    long 101
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
    pstring "Duplicate Column"
    hex "000000000000000000000000000000"
    word 0
    word 0
    long 102
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
    pstring "Delete Column"
    hex "000000000000000000000000000000000000"
    word 0
    word 0
    long 103
    ostype 'TEXT'
    byte 0
    byte 0
    word 0
    pstring "Show Hidden Columns"
    hex "000000000000000000000000"
    word 0
    word 0
    long 104
    ostype 'TEXT'
    byte 128
    byte 0
    word 0
end
