# Words of value cells shown as text (the debugger's views, the runtime
# explorer and the value dialogs). Items 1 to 6 are not used yet; item 7:
# true; item 8: false; item 9: an undefined value.
resource 'STR#' 50 "Value words"
    ""
    ""
    ""
    ""
    ""
    ""
    "True"
    "False"
    "Undefined"
end
