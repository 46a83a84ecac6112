# Texts of the progress dial.

# The dial's buttons. Item 5: the button that stops the operation.
resource 'STR#' 12 "Progress dial buttons"
    ""
    ""
    ""
    ""
    "Stop"
end

# Titles of operations. Item 1: the title of a sort's dial.
resource 'STR#' 144 "Operation titles"
    "Sorting"
end
