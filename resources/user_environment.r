# Texts of the user environment's editors.

# The query editor's comparators: item 1 stands for none chosen; items 2
# on are the comparators the editor lists, their codes 1 on.
resource 'STR#' 37 "Query comparators"
    "-"
    "is equal to"
    "is not equal to"
    "is greater than"
    "is greater than or equal to"
    "is less than"
    "is less than or equal to"
end

# The query editor's conjunctions: item code + 1 (item 1 stands for the
# first line's none).
resource 'STR#' 38 "Query conjunctions"
    "-"
    "And"
    "Or"
    "Except"
end

# How the query editor's field list is ordered.
resource 'STR#' 868 "Field list orders"
    "In structure order"
    "Alphabetical"
    "In the custom order"
end

# The Order By editor's rows: a formula criterion's text, and the marks of
# the two directions.
resource 'STR#' 869 "Order By rows"
    "Formula"
    "ascending"
    "descending"
end

# The query editor's boolean values: item 15 the true word, item 16 the
# false word (items 1 to 14 are not used).
resource 'STR#' 1060 "Query values"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "True"
    "False"
end

# The about picture: the program's name on a framed white card.
resource 'PICT' 4423 "About"
    hex "008B00000000008C014011010E0000001E3100000000008C01400E0000002130000400040088013C0300030D001404012800300018084B51436C6965"
    hex "6E7404000D000C28004E00181B546865204B6F7276616E6120646174616261736520636C69656E74280070001820436C69636B2C206F722070726573"
    hex "732052657475726E2C20746F20636C6F7365FF"
end

# The ASCII map dialog: items 1, 2, 9 and 10 the window's titles (the
# process's export and import maps, the shared ones), 3, 4, 11 and 12 the
# headings, 6 and 13 the table's captions.
resource 'STR#' 1031 "ASCII maps"
    "Export map"
    "Import map"
    "Export map of this process"
    "Import map of this process"
    ""
    "Character, code: becomes, code"
    ""
    ""
    "Default export map"
    "Default import map"
    "Default export map for every process"
    "Default import map for every process"
    "Character, code: becomes, code"
end

# The window of a process that waits for the printer. Item 1: its title;
# the message is item 3, the waiting process's name, item 2 and the name
# of the process that holds the printer.
resource 'STR#' 173 "Printer wait"
    "Printer busy"
    " is waiting for the printer, which is used by "
    "The process "
end
