# Names of the client's local files.
# Item 1: the preferences resource file in the client's local folder (the
# program appends ".RSR").
resource 'STR#' 2 "Local file names"
    "KQClient Preferences"
end

# Questions of the Database Properties. Items 1 to 9 are not used yet;
# item 10: the text comparison was changed.
resource 'STR#' 1058 "Properties questions"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "The text comparison changes how texts sort and compare. Change it?"
end
