# The chart module's commands: item i reaches the module with selector i.
# Item 1 is the module's plug-in area; items whose handlers are not built
# yet are marked "@" (the package's own, not callable from methods).
resource 'STR#' 14500 "Plotwell commands"
    "@Plotwell area"
    "ChartOpenDocument(&L;&S;&I)"
    "ChartSaveDocument(&L;&S;&S;&I)"
    "ChartNewDocument(&L)"
    "ChartLoadFromField(&L;&I;&I)"
    "ChartCopyArea(&L;&L;&I)"
    "ChartLoadFromHandle(&L;&P)"
    "ChartSaveToField(&L;&L;&I;&I;&I)"
    "ChartSaveToHandle(&L;&L):P"
    "ChartNewOffscreenArea:L"
    "ChartDeleteOffscreenArea(&L)"
    "ChartGetPageRect(&L;&I;&R;&R;&R;&R)"
    "ChartLastError(&S):L"
    "ChartSetErrorMethod(&S)"
    "ChartSetEventMask(&L;&L)"
    "ChartSetEventMethod(&S)"
    "ChartLastEvent(&L):L"
    "ChartSetMenuMethod(&L;&S)"
    "ChartDoCommand(&L;&L)"
    "ChartGetCommandState(&L;&L;&I;&I;&S)"
    "ChartSetMenuRestriction(&L;&I)"
    "ChartSetCommandEnabled(&L;&L;&I)"
    "ChartGetViewOption(&L;&I):L"
    "ChartSetViewOption(&L;&I;&I)"
    "ChartSetAreaModes(&L;&I;&I)"
    "ChartFromFields(&L;&I;&I;&I;&I;&I;&X):L"
    "ChartFromArrays(&L;&I;&I;&X;&X;&X):L"
    "ChartFromCrossTable(&L;&I;&I;&I;&I;&I;&I;&I;&I):L"
    "ChartRefreshData(&L;&L;&I)"
    "ChartGetAxisLabels(&L;&L;&I;&I;&I;&S;&I)"
    "ChartSetAxisLabels(&L;&L;&I;&I;&I;&S;&I)"
    "ChartSetGridShown(&L;&L;&I;&I;&I)"
    "ChartGetAxisLine(&L;&L;&I;&I;&I;&R;&I)"
    "ChartSetAxisLine(&L;&L;&I;&I;&I;&R;&I)"
    "ChartSetPartPen(&L;&L;&I;&L;&I;&L;&R)"
    "ChartSetPartFill(&L;&L;&I;&L;&I;&L)"
    "ChartSetPartFont(&L;&L;&I;&L;&I;&I;&I;&L)"
    "ChartGetLegend(&L;&L;&I;&I;&I;&I;&I;&I;&I)"
    "ChartSetLegend(&L;&L;&I;&I;&I;&I;&I;&I;&I)"
    "ChartGetValueScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)"
    "ChartSetValueScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)"
    "ChartGetDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&L;&I;&L)"
    "ChartSetDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&L;&I;&L)"
    "ChartGetAxisTitle(&L;&L;&I;&I;&I;&S)"
    "ChartSetAxisTitle(&L;&L;&I;&I;&I;&S)"
    "ChartGetOffsets(&L;&L;&I;&I)"
    "ChartSetOffsets(&L;&L;&I;&I)"
    "ChartGetViewAngles(&L;&L;&R;&R)"
    "ChartSetViewAngles(&L;&L;&R;&R)"
    "ChartGetSelectedPart(&L;&L;&I;&L)"
    "ChartLinkPictureFile(&L;&L;&S)"
    "ChartUnlinkFile(&L;&S)"
    "ChartOpenLinkedFile(&L;&S;&L)"
    "ChartSelectLinked(&L;&S)"
    "ChartAddToFileLink(&L;&L;&S)"
    "ChartPrintArea(&L;&I;&I)"
    "ChartPrintMerge(&L;&I;&I;&I)"
    "ChartNewText(&L;&R;&R;&R;&R;&T):L"
    "ChartNewLine(&L;&R;&R;&R;&R;&I):L"
    "ChartNewRectangle(&L;&R;&R;&R;&R;&R):L"
    "ChartNewOval(&L;&R;&R;&R;&R):L"
    "ChartNewPolygon(&L;&X;&X):L"
    "ChartNewPicture(&L;&P;&R;&R):L"
    "ChartGetObjectID(&L;&L;&L;&L)"
    "ChartGetObjectType(&L;&L;&I)"
    "ChartGetObjectValue(&L;&L;&L)"
    "ChartSetObjectValue(&L;&L;&L)"
    "ChartGetObjectBounds(&L;&L;&R;&R;&R;&R)"
    "ChartGetTextAttributes(&L;&L;&I;&I;&I;&L;&I)"
    "ChartSetTextAttributes(&L;&L;&I;&I;&I;&L;&I)"
    "ChartGetPen(&L;&L;&I;&L;&R)"
    "ChartSetPen(&L;&L;&I;&L;&R)"
    "ChartGetFill(&L;&L;&I;&L)"
    "ChartSetFill(&L;&L;&I;&L)"
    "ChartSelectObjects(&L;&L;&I)"
    "ChartMoveObject(&L;&L;&R;&R)"
    "ChartResizeObject(&L;&L;&R;&R)"
    "ChartColorFromRGB(&L;&L;&L;&L)"
    "ChartRGBFromColor(&L;&L;&L;&L)"
    "ChartColorOfIndex(&L;&L)"
    "ChartIndexOfColor(&L;&L)"
    "ChartPutPicture(&P)"
    "ChartPictureFromScrap(&P)"
    "ChartFontName(&I;&S)"
    "ChartFontNumber(&S;&I)"
    "ChartGetOptions(&L;&L;&X)"
    "ChartSetOptions(&L;&L;&X)"
    "ChartCountObjects(&L;&L):L"
    "ChartGetPartPen(&L;&L;&I;&L;&I;&L;&R)"
    "ChartGetPartFill(&L;&L;&I;&L;&I;&L)"
    "ChartGetPartFont(&L;&L;&I;&L;&I;&I;&I;&L)"
    "ChartGetType(&L;&L):L"
    "ChartSetType(&L;&L;&I)"
    "ChartGetLegendText(&L;&L;&I;&T)"
    "ChartSetLegendText(&L;&L;&I;&T)"
    "ChartGetPicture(&L;&L;&I;&I;&P)"
    "ChartSetPicture(&L;&L;&I;&I;&P)"
    "ChartSetPieOption(&L;&L;&I;&I)"
    "ChartAlignObjects(&L;&L;&I;&I)"
    "ChartGetTextSelection(&L;&L;&L)"
    "ChartSetTextSelection(&L;&L;&L;&L)"
    "ChartInsertField(&L;&L;&L;&L;&I;&I;&S)"
    "ChartInsertVariable(&L;&L;&L;&L;&S;&S)"
    "ChartGetPreferences(&L;&I;&I;&I;&I)"
    "ChartSetPreferences(&L;&I;&I;&I;&I)"
    "ChartGetDocumentSize(&L;&R;&R)"
    "ChartSetDocumentSize(&L;&R;&R)"
    "ChartGetValueLabels(&L;&L;&I;&I;&I;&S)"
    "ChartSetValueLabels(&L;&L;&I;&I;&I;&S)"
    "ChartGetFrame(&L;&L;&I;&I;&I;&I)"
    "ChartSetFrame(&L;&L;&I;&I;&I;&I)"
    "ChartGetXScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)"
    "ChartSetXScale(&L;&L;&I;&I;&I;&I;&R;&R;&R;&R)"
    "ChartGetXDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&L;&I;&L)"
    "ChartSetXDateScale(&L;&L;&I;&I;&I;&I;&D;&D;&I;&L;&I;&L)"
    "ChartGetLabelFormats(&L;&L;&I;&I;&I;&I;&S;&S;&S)"
    "ChartSetLabelFormats(&L;&L;&I;&I;&I;&I;&S;&S;&S)"
    "ChartSetPenArrays(&L;&X;&X;&X;&X)"
    "ChartSetFillArrays(&L;&X;&X;&X)"
    "ChartSetAreaFlag(&L;&I;&I)"
    "ChartGetAreaFlag(&L;&I;&I)"
end

# The module's texts: item 4 tells that offscreen areas were left open.
resource 'STR#' 14510 "Plotwell texts"
    "Chart"
    "Untitled"
    "'"
    "Offscreen chart areas were still open when the charts closed."
end

# The texts of the link alert: a publication's name already in use, a
# publication already subscribed to.
resource 'STR#' 14532 "Plotwell link alerts"
    "A publication of that name already exists."
    "That publication is already in use."
end

# The texts of the chart errors (item n: error n).
resource 'STR#' 14521 "Plotwell errors"
    "The chart area does not exist."
    "Chart error 2."
    "Chart error 3."
    "Chart error 4."
    "Chart error 5."
    "The table number is not valid."
    "Chart error 7."
    "Chart error 8."
    "Chart error 9."
    "Chart error 10."
    "The object reference is not valid."
    "No object has this id."
    "The object is not of the kind the command needs."
    "Chart error 14."
    "Nothing is selected."
    "The document is empty."
    "Chart error 17."
    "Chart error 18."
    "Chart error 19."
    "The operation was cancelled."
    "Chart error 21."
    "Chart error 22."
    "Chart error 23."
    "Chart error 24."
    "The image is too wide."
    "The list holds too many objects."
    "Chart error 27."
    "Chart error 28."
    "Chart error 29."
    "Chart error 30."
    "Chart error 31."
    "Chart error 32."
    "Chart error 33."
    "Chart error 34."
    "Chart error 35."
    "Chart error 36."
    "Chart error 37."
    "Chart error 38."
    "Chart error 39."
    "Chart error 40."
    "Chart error 41."
    "Chart error 42."
    "Chart error 43."
    "Chart error 44."
    "Chart error 45."
    "Chart error 46."
    "Chart error 47."
    "Chart error 48."
    "Chart error 49."
    "Chart error 50."
    "Chart error 51."
    "Chart error 52."
    "Chart error 53."
    "Chart error 54."
    "Chart error 55."
    "Chart error 56."
    "Chart error 57."
    "Chart error 58."
    "Chart error 59."
    "Chart error 60."
    "Chart error 61."
    "Chart error 62."
    "Chart error 63."
    "Chart error 64."
    "Chart error 65."
    "Chart error 66."
end

# The menu item texts set while the program runs: the File menu's window
# item in a form's area and in the area's own window.
# The menu texts that follow the area and its selection: the File menu's
# window item (1 in a form, 2 in the area's window), the Object menu's
# reference item (3 names shown, 4 values shown), the Chart menu's first
# item (12 no single chart selected, 13 one), and the axes of the Axes,
# Grid Lines and Titles menus (a flat chart: 14 or, for an XY chart, 15,
# then 5; a chart in depth: 15, 6 and 7).
resource 'STR#' 14506 "Plotwell menu texts"
    "Expand Box"
    "Collapse Box"
    "Show Names"
    "Show Values"
    "Value Axis"
    "Series Axis"
    "Value Axis"
    "-"
    "-"
    "-"
    "-"
    "New Chart..."
    "Chart Type..."
    "Category Axis"
    "X Axis"
end

# The titles of the chart dialogs' windows (item n: the title the dialogs
# name by n).
resource 'STR#' 14507 "Plotwell dialog titles"
    "Chart"
    "Chart"
    "Chart"
    "Chart"
    "Category axis"
    "Value axis"
    "Value axis"
    "Series axis"
    "3D area chart"
    "3D column chart"
    "3D line chart"
    "3D spike chart"
    "3D surface chart"
    "3D triangle chart"
    "View"
    "Align objects"
    "Area chart"
    "Chart type"
    "Column chart"
    "Depth"
    "Display format"
    "Font size"
    "Chart"
    "New chart"
    "Publish as"
    "Legend"
    "Line chart"
    "Line width"
    "Print merge"
    "Go to publication"
    "Choose a publication"
    "Pie chart"
    "Preferences"
    "Round corners"
    "Value labels"
    "Choose a field"
    "Chart"
    "Chart"
    "Chart"
    "X axis"
    "XY chart"
    "Tips"
    "Picture chart"
end

# The display formats the chart dialogs offer: items 19 to 24 are the date
# formats 1 to 6, items 25 to 29 the time formats 1 to 5.
resource 'STR#' 14511 "Plotwell formats"
    "###,##0"
    "###,##0.00"
    "###,##0.0"
    "0"
    "0.0"
    "0.00"
    "0.000"
    "###,##0%"
    "###,##0.0%"
    "$###,##0"
    "$###,##0.00"
    "-###,##0"
    "(###,##0)"
    "###,##0.00;(###,##0.00)"
    "0.00e+00"
    "#,##0 k"
    "Yes;No"
    "True;False"
    "Short date"
    "Abbreviated date"
    "Long date"
    "MM/DD/YYYY"
    "Month Day, Year"
    "Day Month Year"
    "HH:MM:SS"
    "HH:MM"
    "Hour Min Sec"
    "Hour Min"
    "H:MM AM/PM"
end

# The chart dialogs' messages: item 16 the first item of a format pop-up
# (no format), 19 the creation dialog's hint, 12 and 13 the save and merge
# questions; from item 22 on the tool bar buttons' tips in pairs (the tip
# shown, then the button's text): the chart button with no single chart
# selected, with one, and the tools from the selection arrow to the polygon.
resource 'STR#' 14512 "Plotwell dialog messages"
    "Chart"
    "Chart"
    "Chart"
    "Chart"
    "Chart"
    "Chart"
    "Chart"
    "Chart"
    "Record ^0 of ^1"
    "Chart"
    "Chart"
    "Save the changes to"
    "^0 records in the selection."
    "Chart"
    "Chart"
    "No format"
    "Fields"
    "Chart"
    "Drag the fields to their axes."
    "Chart"
    "As many Y fields as X fields are needed."
    "New chart"
    "Makes a new chart"
    "Chart type"
    "Changes the selected chart's type"
    "Selection"
    "Selects and moves objects"
    "Text"
    "Types a text"
    "Line"
    "Draws a line"
    "Rectangle"
    "Draws a rectangle"
    "Rounded rectangle"
    "Draws a rectangle with rounded corners"
    "Oval"
    "Draws an oval"
    "Polygon"
    "Draws a polygon"
end

# The areas' patterns: a 16-bit count, then 8-byte patterns (one byte per
# row, the top bit the left pixel). List 14500 gives the fill menu's cells 4
# to 36 and the fills they choose, 14501 those of the pen menu.
resource 'PAT#' 14500
    word 33
    hex "AA55AA55AA55AA558822882288228822880022008800220080000800800008008000000008000000FF00FF00FF00FF00"
    hex "FF000000FF000000AAAAAAAAAAAAAAAA8888888888888888804020100804020101020408102040808844221188442211"
    hex "1122448811224488FF808080FF080808FF888888FF8888888142241818244281FF818181818181FF0018243C3C241800"
    hex "1038FEFE38100000AA00AA00AA00AA00CCCC3333CCCC3333F0F0F0F00F0F0F0FFF808080808080808080808080808080"
    hex "FF00000000000000C0C0030330300C0C8100000000000081E0C183070E1C3870070E1C3870E0C183FFFF0000FFFF0000"
    hex "CCCCCCCCCCCCCCCCEEDDBB77EEDDBB7777BBDDEE77BBDDEE"
end

resource 'PAT#' 14501
    word 33
    hex "AA55AA55AA55AA558822882288228822880022008800220080000800800008008000000008000000FF00FF00FF00FF00"
    hex "FF000000FF000000AAAAAAAAAAAAAAAA8888888888888888804020100804020101020408102040808844221188442211"
    hex "1122448811224488FF808080FF080808FF888888FF8888888142241818244281FF818181818181FF0018243C3C241800"
    hex "1038FEFE38100000AA00AA00AA00AA00CCCC3333CCCC3333F0F0F0F00F0F0F0FFF808080808080808080808080808080"
    hex "FF00000000000000C0C0030330300C0C8100000000000081E0C183070E1C3870070E1C3870E0C183FFFF0000FFFF0000"
    hex "CCCCCCCCCCCCCCCCEEDDBB77EEDDBB7777BBDDEE77BBDDEE"
end

# The chart areas' own menus: menu i of the module is 'MENU' 14500 + i (the
# layout of the program's menus). The fill and pen menus are palettes of 36
# cells and the colour menus grids of the palette, drawn by the module; their
# items here are what a list shows of them. Ctrl or Cmd with an item's key
# runs it in an area that takes input.
resource 'MENU' 14501
    word 14501
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Plotwell"
    pstring "About Plotwell..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14502
    word 14502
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
    pstring "Open..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Close"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Save"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Save As..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Save a Copy..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Revert"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Close Window"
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
    byte 0
    byte 0
    byte 0
    pstring "Merge Print..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Expand Box"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14503
    word 14503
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
    pstring "Duplicate"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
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
    pstring "Preferences..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Format..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
# The Text, Chart and Shape menus open submenus: an item whose key byte is
# 27 names in its mark byte the module's menu it opens (8 to 25: 'MENU'
# 14508 to 14525), which the area's window gives an id the mark can hold.
resource 'MENU' 14504
    word 14504
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Text"
    pstring "Size"
    byte 0
    byte 27
    byte 8
    byte 0
    pstring "Font"
    byte 0
    byte 27
    byte 9
    byte 0
    pstring "Style"
    byte 0
    byte 27
    byte 10
    byte 0
    pstring "Colour"
    byte 0
    byte 27
    byte 11
    byte 0
    pstring "Alignment"
    byte 0
    byte 27
    byte 12
    byte 0
    byte 0
end
resource 'MENU' 14505
    word 14505
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Chart"
    pstring "New Chart..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Axes"
    byte 0
    byte 27
    byte 15
    byte 0
    pstring "Grid Lines"
    byte 0
    byte 27
    byte 16
    byte 0
    pstring "Titles"
    byte 0
    byte 27
    byte 17
    byte 0
    pstring "Legend..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Perspective..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Value Labels..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Data Tips..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Options..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Refresh Data"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Chart Picture"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Chart Data..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Format..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Expand"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14506
    word 14506
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Shape"
    pstring "Fill"
    byte 0
    byte 27
    byte 19
    byte 0
    pstring "Fill Colour"
    byte 0
    byte 27
    byte 20
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Pen"
    byte 0
    byte 27
    byte 21
    byte 0
    pstring "Pen Colour"
    byte 0
    byte 27
    byte 22
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Line Width"
    byte 0
    byte 27
    byte 23
    byte 0
    pstring "Arrows"
    byte 0
    byte 27
    byte 24
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Round Corners..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14507
    word 14507
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Object"
    pstring "Insert Field..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Reference Format..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Picture Size"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Edit Picture"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Show Values"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Import File..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Publish..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Go to Publication"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Remove Publication"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Insert Publication..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14508
    word 14508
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
resource 'MENU' 14509
    word 14509
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Font"
    pstring "Geneva"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Helvetica"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Times"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Other Size..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14510
    word 14510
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
resource 'MENU' 14511
    word 14511
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Text Colour"
    pstring "Black"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "White"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Red"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Green"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Blue"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Cyan"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Magenta"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Yellow"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14512
    word 14512
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Alignment"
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
# The chart type menus, their items in the order of the types they choose:
# area, column, line, pie, picture, polar and XY; the depth types columns,
# lines, areas, surface, triangles and spikes.
resource 'MENU' 14513
    word 14513
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Flat Types"
    pstring "Area"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Column"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Line"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Pie"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Picture"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Polar"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "XY"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14514
    word 14514
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Depth Types"
    pstring "Columns"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Lines"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Areas"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Surface"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Triangles"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Spikes"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14515
    word 14515
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Axes"
    pstring "Category Axis..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Value Axis..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Series Axis..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14516
    word 14516
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Grid Lines"
    pstring "Category Grid..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Value Grid..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Series Grid..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14517
    word 14517
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Titles"
    pstring "Category Title..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Value Title..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Series Title..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14518
    word 14518
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "View"
    pstring "Menu Bar"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Tool Buttons"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Chart Button"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Scroll Bars"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Rulers"
    byte 0
    byte 82
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14519
    word 14519
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Fill"
    pstring "None"
    byte 0
    byte 78
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14520
    word 14520
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Fill Colour"
    pstring "Black"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "White"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Red"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Green"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Blue"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Cyan"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Magenta"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Yellow"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14521
    word 14521
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Pen"
    pstring "None"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14522
    word 14522
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Pen Colour"
    pstring "Black"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "White"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Red"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Green"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Blue"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Cyan"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Magenta"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Yellow"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14523
    word 14523
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Line Width"
    pstring "Quarter Point"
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
    pstring "4 Points"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "6 Points"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Other..."
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14524
    word 14524
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Arrows"
    pstring "No Arrows"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "At Start"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "At End"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "At Both Ends"
    byte 0
    byte 0
    byte 0
    byte 0
    byte 0
end
resource 'MENU' 14525
    word 14525
    word 0
    word 0
    long 0
    long 0xFFFFFFFF
    pstring "Arrange"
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
    pstring "Bring Forward"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Send Backward"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "-"
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Align..."
    byte 0
    byte 0
    byte 0
    byte 0
    pstring "Align to Grid"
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
    byte 0
end

# The colour menus' palette: a 16-byte header (the entry count, 256, high
# byte first), then 256 entries of 16 bytes: red, green and blue as 16-bit
# components, then usage, tolerance and private words (0). Entries 1 to 8 are
# the colours the menus name (black, white, red, green, blue, cyan, magenta,
# yellow), 9 to 16 their darker half (the sixteen a 16-colour screen shows),
# then a 6 x 6 x 6 cube from white to black and a ramp of 24 greys.
resource 'pltt' 2000
    hex "01000000000000000000000000000000"
    hex "00000000000000000000000000000000FFFFFFFFFFFF00000000000000000000FFFF00000000000000000000000000000000FFFF000000000000000000000000"
    hex "00000000FFFF000000000000000000000000FFFFFFFF00000000000000000000FFFF0000FFFF00000000000000000000FFFFFFFF000000000000000000000000"
    hex "80808080808000000000000000000000C0C0C0C0C0C0000000000000000000008080000000000000000000000000000000008080000000000000000000000000"
    hex "00000000808000000000000000000000000080808080000000000000000000008080000080800000000000000000000080808080000000000000000000000000"
    hex "FFFFFFFFFFFF00000000000000000000FFFFFFFFCCCC00000000000000000000FFFFFFFF999900000000000000000000FFFFFFFF666600000000000000000000"
    hex "FFFFFFFF333300000000000000000000FFFFFFFF000000000000000000000000FFFFCCCCFFFF00000000000000000000FFFFCCCCCCCC00000000000000000000"
    hex "FFFFCCCC999900000000000000000000FFFFCCCC666600000000000000000000FFFFCCCC333300000000000000000000FFFFCCCC000000000000000000000000"
    hex "FFFF9999FFFF00000000000000000000FFFF9999CCCC00000000000000000000FFFF9999999900000000000000000000FFFF9999666600000000000000000000"
    hex "FFFF9999333300000000000000000000FFFF9999000000000000000000000000FFFF6666FFFF00000000000000000000FFFF6666CCCC00000000000000000000"
    hex "FFFF6666999900000000000000000000FFFF6666666600000000000000000000FFFF6666333300000000000000000000FFFF6666000000000000000000000000"
    hex "FFFF3333FFFF00000000000000000000FFFF3333CCCC00000000000000000000FFFF3333999900000000000000000000FFFF3333666600000000000000000000"
    hex "FFFF3333333300000000000000000000FFFF3333000000000000000000000000FFFF0000FFFF00000000000000000000FFFF0000CCCC00000000000000000000"
    hex "FFFF0000999900000000000000000000FFFF0000666600000000000000000000FFFF0000333300000000000000000000FFFF0000000000000000000000000000"
    hex "CCCCFFFFFFFF00000000000000000000CCCCFFFFCCCC00000000000000000000CCCCFFFF999900000000000000000000CCCCFFFF666600000000000000000000"
    hex "CCCCFFFF333300000000000000000000CCCCFFFF000000000000000000000000CCCCCCCCFFFF00000000000000000000CCCCCCCCCCCC00000000000000000000"
    hex "CCCCCCCC999900000000000000000000CCCCCCCC666600000000000000000000CCCCCCCC333300000000000000000000CCCCCCCC000000000000000000000000"
    hex "CCCC9999FFFF00000000000000000000CCCC9999CCCC00000000000000000000CCCC9999999900000000000000000000CCCC9999666600000000000000000000"
    hex "CCCC9999333300000000000000000000CCCC9999000000000000000000000000CCCC6666FFFF00000000000000000000CCCC6666CCCC00000000000000000000"
    hex "CCCC6666999900000000000000000000CCCC6666666600000000000000000000CCCC6666333300000000000000000000CCCC6666000000000000000000000000"
    hex "CCCC3333FFFF00000000000000000000CCCC3333CCCC00000000000000000000CCCC3333999900000000000000000000CCCC3333666600000000000000000000"
    hex "CCCC3333333300000000000000000000CCCC3333000000000000000000000000CCCC0000FFFF00000000000000000000CCCC0000CCCC00000000000000000000"
    hex "CCCC0000999900000000000000000000CCCC0000666600000000000000000000CCCC0000333300000000000000000000CCCC0000000000000000000000000000"
    hex "9999FFFFFFFF000000000000000000009999FFFFCCCC000000000000000000009999FFFF9999000000000000000000009999FFFF666600000000000000000000"
    hex "9999FFFF3333000000000000000000009999FFFF0000000000000000000000009999CCCCFFFF000000000000000000009999CCCCCCCC00000000000000000000"
    hex "9999CCCC9999000000000000000000009999CCCC6666000000000000000000009999CCCC3333000000000000000000009999CCCC000000000000000000000000"
    hex "99999999FFFF0000000000000000000099999999CCCC000000000000000000009999999999990000000000000000000099999999666600000000000000000000"
    hex "999999993333000000000000000000009999999900000000000000000000000099996666FFFF0000000000000000000099996666CCCC00000000000000000000"
    hex "99996666999900000000000000000000999966666666000000000000000000009999666633330000000000000000000099996666000000000000000000000000"
    hex "99993333FFFF0000000000000000000099993333CCCC000000000000000000009999333399990000000000000000000099993333666600000000000000000000"
    hex "999933333333000000000000000000009999333300000000000000000000000099990000FFFF0000000000000000000099990000CCCC00000000000000000000"
    hex "99990000999900000000000000000000999900006666000000000000000000009999000033330000000000000000000099990000000000000000000000000000"
    hex "6666FFFFFFFF000000000000000000006666FFFFCCCC000000000000000000006666FFFF9999000000000000000000006666FFFF666600000000000000000000"
    hex "6666FFFF3333000000000000000000006666FFFF0000000000000000000000006666CCCCFFFF000000000000000000006666CCCCCCCC00000000000000000000"
    hex "6666CCCC9999000000000000000000006666CCCC6666000000000000000000006666CCCC3333000000000000000000006666CCCC000000000000000000000000"
    hex "66669999FFFF0000000000000000000066669999CCCC000000000000000000006666999999990000000000000000000066669999666600000000000000000000"
    hex "666699993333000000000000000000006666999900000000000000000000000066666666FFFF0000000000000000000066666666CCCC00000000000000000000"
    hex "66666666999900000000000000000000666666666666000000000000000000006666666633330000000000000000000066666666000000000000000000000000"
    hex "66663333FFFF0000000000000000000066663333CCCC000000000000000000006666333399990000000000000000000066663333666600000000000000000000"
    hex "666633333333000000000000000000006666333300000000000000000000000066660000FFFF0000000000000000000066660000CCCC00000000000000000000"
    hex "66660000999900000000000000000000666600006666000000000000000000006666000033330000000000000000000066660000000000000000000000000000"
    hex "3333FFFFFFFF000000000000000000003333FFFFCCCC000000000000000000003333FFFF9999000000000000000000003333FFFF666600000000000000000000"
    hex "3333FFFF3333000000000000000000003333FFFF0000000000000000000000003333CCCCFFFF000000000000000000003333CCCCCCCC00000000000000000000"
    hex "3333CCCC9999000000000000000000003333CCCC6666000000000000000000003333CCCC3333000000000000000000003333CCCC000000000000000000000000"
    hex "33339999FFFF0000000000000000000033339999CCCC000000000000000000003333999999990000000000000000000033339999666600000000000000000000"
    hex "333399993333000000000000000000003333999900000000000000000000000033336666FFFF0000000000000000000033336666CCCC00000000000000000000"
    hex "33336666999900000000000000000000333366666666000000000000000000003333666633330000000000000000000033336666000000000000000000000000"
    hex "33333333FFFF0000000000000000000033333333CCCC000000000000000000003333333399990000000000000000000033333333666600000000000000000000"
    hex "333333333333000000000000000000003333333300000000000000000000000033330000FFFF0000000000000000000033330000CCCC00000000000000000000"
    hex "33330000999900000000000000000000333300006666000000000000000000003333000033330000000000000000000033330000000000000000000000000000"
    hex "0000FFFFFFFF000000000000000000000000FFFFCCCC000000000000000000000000FFFF9999000000000000000000000000FFFF666600000000000000000000"
    hex "0000FFFF3333000000000000000000000000FFFF0000000000000000000000000000CCCCFFFF000000000000000000000000CCCCCCCC00000000000000000000"
    hex "0000CCCC9999000000000000000000000000CCCC6666000000000000000000000000CCCC3333000000000000000000000000CCCC000000000000000000000000"
    hex "00009999FFFF0000000000000000000000009999CCCC000000000000000000000000999999990000000000000000000000009999666600000000000000000000"
    hex "000099993333000000000000000000000000999900000000000000000000000000006666FFFF0000000000000000000000006666CCCC00000000000000000000"
    hex "00006666999900000000000000000000000066666666000000000000000000000000666633330000000000000000000000006666000000000000000000000000"
    hex "00003333FFFF0000000000000000000000003333CCCC000000000000000000000000333399990000000000000000000000003333666600000000000000000000"
    hex "000033333333000000000000000000000000333300000000000000000000000000000000FFFF0000000000000000000000000000CCCC00000000000000000000"
    hex "00000000999900000000000000000000000000006666000000000000000000000000000033330000000000000000000000000000000000000000000000000000"
    hex "F5F5F5F5F5F500000000000000000000EBEBEBEBEBEB00000000000000000000E0E0E0E0E0E000000000000000000000D6D6D6D6D6D600000000000000000000"
    hex "CCCCCCCCCCCC00000000000000000000C2C2C2C2C2C200000000000000000000B8B8B8B8B8B800000000000000000000ADADADADADAD00000000000000000000"
    hex "A3A3A3A3A3A300000000000000000000999999999999000000000000000000008F8F8F8F8F8F0000000000000000000085858585858500000000000000000000"
    hex "7A7A7A7A7A7A0000000000000000000070707070707000000000000000000000666666666666000000000000000000005C5C5C5C5C5C00000000000000000000"
    hex "52525252525200000000000000000000474747474747000000000000000000003D3D3D3D3D3D0000000000000000000033333333333300000000000000000000"
    hex "292929292929000000000000000000001F1F1F1F1F1F00000000000000000000141414141414000000000000000000000A0A0A0A0A0A00000000000000000000"
end
