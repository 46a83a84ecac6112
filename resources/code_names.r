# Names of code in lists of calls, module cards and load failures.

# STR# 104 (the language's symbols, resources/language.r) gives the brackets
# around a table name: items 2 and 3.

# Database methods by index + 1 (item 1: no index).
resource 'STR#' 405 "Database methods"
    "Database method"
    "Database method 1"
    "Database method 2"
    "Database method 3"
    "Database method 4"
    "Database method 5"
    "Database method 6"
    "Database method 7"
    "Database method 8"
    "Database method 9"
    "Database method 10"
end

# Modules. Item 1: the name shown for code a module hides; items 3 to 5:
# why the database's modules could not be opened.
resource 'STR#' 444 "Modules"
    "Protected method"
    ""
    "The modules of this database cannot be opened."
    "A module of this database was made by a version that is too old."
    "A module of this database was made by a newer version."
end

# Labels of a module's information card: name, version, publisher,
# comment, and the word before the version number.
resource 'STR#' 445 "Module card"
    "Name:"
    "Version:"
    "Publisher:"
    "Comment:"
    "build"
end

# Parts of the names of code and values: item 3 separates a table, a form
# and an object; items 4 and 10 to 13 are the words and number formats of
# values shown as text (element counts, type names, byte sizes); item 50
# names external code and expressions; item 52 begins the name of a
# trigger.
resource 'STR#' 852 "Code names"
    ""
    ""
    " - "
    " elements"
    ""
    ""
    ""
    ""
    ""
    ": "
    "Pointer"
    "#########0 bytes;-#########0 bytes;0 bytes"
    "#########0 KB"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "External code"
    ""
    "Trigger of "
end

# Why the debugger stopped, by reason + 1 (reason 3: a break point fired;
# reason 4: a caught command fired).
resource 'STR#' 870 "Debugger titles"
    "Stopped"
    "Stepping through the code"
    "The code asked for the debugger"
    "A break point was reached"
    "A caught command was called"
end
