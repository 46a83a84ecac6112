# Texts of the utility layer's alerts.

# Messages about a record that could not be loaded for writing.
# Item 1: shown when the table's record context already says the record is
# in use; item 2: the description above the name of the user who holds it;
# item 3: shown when the server cannot tell who holds it. Item 5: the name
# a help tip added without one gets, before its number.
resource 'STR#' 176 "Record in use"
    "The record is in use and cannot be modified now."
    "This record is being modified by:"
    "The record is locked and could not be loaded for writing."
    ""
    "Tip"
end

# Names of users in alerts.
# Item 1: the name shown for user number 0 (and for user 1 when the client
# knows no users).
resource 'STR#' 301 "User names"
    "Designer"
end

# Messages about the structure.
# Item 1 is not used yet; item 2: the structure's header is locked by
# another user.
resource 'STR#' 302 "Structure messages"
    ""
    "The structure is being modified by another user. Try again later."
end

# The access alerts of the password system: item 5 opens both; item 6 ends
# the alert of an operation refused for lack of rights, item 7 the alert of
# a menu item whose group the user is not in. Items 1 to 4 are not used yet.
resource 'STR#' 56 "Access alerts"
    ""
    ""
    ""
    ""
    "Access denied. "
    "You are not allowed to do this."
    "You are not allowed to use this menu item."
end
