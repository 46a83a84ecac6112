# The commands of the OLE tools package, registered like a plug-in's: item 1
# is the package's plug-in area (hidden from method code), items 2 to 6 its
# commands. On this system OLE is not usable: the commands answer so.
resource 'STR#' 14950 "Ole tools commands"
    "@Ole area"
    "OleInsertFile(&L;&S):L"
    "OleInsertObject(&L)"
    "OleClear(&L)"
    "OleDoVerb(&L;&L)"
    "OleObjectSize(&L;&I;&I)"
end
