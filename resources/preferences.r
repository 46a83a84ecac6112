# Names of the client's local files.
# Item 1: the preferences resource file in the client's local folder (the
# program appends ".RSR").
resource 'STR#' 2 "Local file names"
    "KQClient Preferences"
end
