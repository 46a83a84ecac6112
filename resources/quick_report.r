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
