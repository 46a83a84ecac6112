# The standard label formats the label editor offers (dd_StandardCode): each the
# labels down and across, the label's width and height, the left and top
# margins and the horizontal and vertical gaps (eight big-endian words, in
# points), then the format's name.

resource 'EtiK' 128 "A4, 3 x 8 (70 x 37 mm)"
    hex "0008000300C6006900000001000000001641342C203320782038202837302078203337206D6D29"
end

resource 'EtiK' 129 "A4, 2 x 7 (99.1 x 38.1 mm)"
    hex "000700020119006C000D002B000700001A41342C203220782037202839392E3120782033382E31206D6D29"
end

resource 'EtiK' 130 "Letter, 3 x 10 (2 5/8 x 1 in)"
    hex "000A000300BD0048000E0024000900001D4C65747465722C2033207820313020283220352F382078203120696E29"
end

# The label editor's and label printing's texts. Item 2: the sheet as it
# is, first of the standard formats; item 5: what stands between two
# fields of one line of a label.
resource 'STR#' 1301 "Label texts"
    "Labels of "
    "Custom"
    ""
    ""
    " "
end
