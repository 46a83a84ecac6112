# Texts of the quick report.

# Why a report cannot go to a graph. Item 9: no column to label the
# categories; item 10: no column with a summary on the innermost break
# line; item 11: no sort order; item 12: no break level.
resource 'STR#' 138 "Quick report graph"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "The report cannot be graphed: it needs a column of text, dates or times to label the groups."
    "The report cannot be graphed: no column has a summary on its subtotal line."
    "The report cannot be graphed: it is not sorted."
    "The report cannot be graphed: it has no break level."
end

# The titles of windows the quick report opens; item 6: a Gridwell window
# for a report's SYLK text, its number following.
resource 'STR#' 659 "Quick report windows"
    ""
    ""
    ""
    ""
    ""
    "Report spreadsheet "
end

# The labels of a quick report area on a form being designed, by the state
# of its binding to a field ("$": the field's name, or the name it would
# need): 1 bound, 2 to 4 a field of the wrong type, 5 to 7 no field.
resource 'STR#' 11000 "Design labels"
    "saved in $"
    "$ cannot hold it"
    "$ is no picture field"
    "$ is no BLOB field"
    "no field $"
    "no picture field $"
    "no BLOB field $"
end

# The message for the properties of a quick report area.
resource 'STR ' 14901 "NoProperties"
    "A quick report area has no properties to set here."
end

# The commands of the quick report package "KQ Quick", registered like a
# plug-in's: item 1 is the package's area, the routine a form's quick
# report area names (hidden from method code).
resource 'STR#' 14900 "KQ Quick commands"
    "@Quick report area"
end

# The quick report package's texts: item 1 the one choice of the list
# builder's command 1005; items 2 and 3 are kept for the editor's panes;
# item 4 the warning when the package stops with areas still open.
resource 'STR#' 14903 "KQ Quick texts"
    "Automatic"
    "List report"
    "Cross-table report"
    "Quick report areas are still open: the reports they show are lost unless they were saved."
end
