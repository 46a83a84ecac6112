# Texts of the entry checks of forms. A "^" stands for the limit or the
# field's name.

# A date that cannot be read. Items 1 to 6 are not used yet.
resource 'STR#' 14 "Date entry"
    ""
    ""
    ""
    ""
    ""
    ""
    "The date is not valid."
end

# A value another record holds in a unique field. Items 1 to 3 are not
# used yet.
resource 'STR#' 24 "Unique values"
    ""
    ""
    ""
    "The value of the field \"^\" is already used by another record: it must be unique."
end

# Numbers that cannot be read or that do not fit. Items 1 and 2 are not
# used yet.
resource 'STR#' 80 "Number entry"
    ""
    ""
    "The number must be an integer between -32768 and 32767."
    "The number must be a long integer between -2147483648 and 2147483647."
    "The number is not valid."
end

# The entry controls of a form object: the lists, the maximum and the
# minimum.
resource 'STR#' 122 "Entry controls"
    "The value is not one of the values allowed here."
    "The value must not be greater than ^."
    "The value must not be less than ^."
    "The date must not be after ^."
    "The date must not be before ^."
end

# A time that cannot be read. Item 1 is not used yet.
resource 'STR#' 132 "Time entry"
    ""
    "The time is not valid."
end

# The related record of a value entered into a field. Item 1 is not used
# yet; item 2: the user may not read the related table's records, so the
# value is taken away. Items 3 and 4: the check of a sort by formula sorts
# nothing, outside and inside a transaction.
resource 'STR#' 160 "Related entry"
    ""
    "You may not read the records of the related table: the value is cleared."
    "The selection was not sorted."
    "The selection cannot be sorted during a transaction: it was not sorted."
end

# The input forms' questions. Item 8 stands between the two counts of a
# list window's title (left empty: the title shows the counts alone);
# items 1 to 7 and 9 are not used yet. Item 11 is asked before a record is
# deleted from its form or a subform's row by its delete keys, item 10
# before several rows are ("^0" is their count).
resource 'STR#' 27 "Entry questions"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "Do you want to delete these ^0 records?"
    "Do you want to delete this record?"
end
