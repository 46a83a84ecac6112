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
