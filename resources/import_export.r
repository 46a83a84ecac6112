# Texts of the import and export of records.

# The progress dial's titles: item 5 begins an export's title (the format's
# name follows), item 7 an import's (then the format's name, item 8 and the
# table's name). Item 10 labels an import column given no field, item 11
# the first entry of a column's display formats (the column takes none).
resource 'STR#' 440 "Import and export texts"
    ""
    ""
    ""
    ""
    "Exporting records in "
    ""
    "Importing records from "
    " into "
    ""
    "not imported"
    "No format"
end

# The names of the formats, by format code + 1.
resource 'STR#' 431 "Import and export formats"
    "delimited text"
    "fixed-width text"
    "DIF"
    "SYLK"
    "DBF"
    "the native format"
    "XML"
    "a data source"
end

# The messages of a run. Item 1: an export that finds no record to export.
resource 'STR#' 441 "Import and export messages"
    "There is no record to export."
end

# The display modes of the character codes the import and export dialogs
# show (a_FormDel, a_FormPad), by mode.
resource 'STR#' 434 "Character code modes"
    "Characters"
    "Decimal codes"
    "Hexadecimal codes"
end

# The platforms of a text document (a_Platform), by platform: its line
# ends and its character set.
resource 'STR#' 438 "Platforms"
    "Mac OS"
    "PC"
end

# The conversions of a document's text an import's settings keep
# (a_Convert), by the settings' conversion byte.
resource 'STR#' 439 "Conversions"
    "Standard"
    "None"
end

# The choices of the delimiters and pad characters of the import and export
# dialogs ('dLST': a count byte, then for each choice its name and four
# bytes of character codes, ended by 0 when shorter). The last choice
# stands for the codes typed. 431 the field delimiter, 432 the record
# delimiter, 433 the end of the document, 434 to 436 the pad characters of
# letters, numbers and dates.
resource 'dLST' 431 "Field delimiters"
    byte 6
    pstring "None"
    hex "00000000"
    pstring "Tab"
    hex "09000000"
    pstring "Comma"
    hex "2C000000"
    pstring "Semicolon"
    hex "3B000000"
    pstring "Space"
    hex "20000000"
    pstring "Other"
    hex "00000000"
end

resource 'dLST' 432 "Record delimiters"
    byte 4
    pstring "CR"
    hex "0D000000"
    pstring "CR LF"
    hex "0D0A0000"
    pstring "LF"
    hex "0A000000"
    pstring "Other"
    hex "00000000"
end

resource 'dLST' 433 "Ends of the document"
    byte 3
    pstring "None"
    hex "00000000"
    pstring "Control-Z"
    hex "1A000000"
    pstring "Other"
    hex "00000000"
end

resource 'dLST' 434 "Pad characters of letters"
    byte 3
    pstring "Space"
    hex "20000000"
    pstring "Zero"
    hex "30000000"
    pstring "Other"
    hex "00000000"
end

resource 'dLST' 435 "Pad characters of numbers"
    byte 3
    pstring "Space"
    hex "20000000"
    pstring "Zero"
    hex "30000000"
    pstring "Other"
    hex "00000000"
end

resource 'dLST' 436 "Pad characters of dates"
    byte 3
    pstring "Space"
    hex "20000000"
    pstring "Zero"
    hex "30000000"
    pstring "Other"
    hex "00000000"
end
