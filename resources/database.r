# Texts of the database opening.

# Names of the database's methods. Item 10: the project method that runs
# when the database opens (the structure's start-up method); item 11: the
# one that runs when it closes (its exit method).
resource 'STR#' 100 "Database method names"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "On Startup"
    "On Exit"
end

# Messages of a connection that cannot be opened. Item 1: error -12, item
# 2: error -108, item 4: error -13.
resource 'STR#' 305 "Connection failures"
    "The server cannot be reached."
    "There is not enough memory to open the connection."
    ""
    "The server refused the connection."
end

# Messages about the structure being opened. Item 1: no structure header,
# or an error while reading it; item 12: a structure of another format.
resource 'STR#' 400 "Structure opening"
    "The structure of this database cannot be read."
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
    "This structure was made in a format this client does not open."
    "The methods of this structure are there only as compiled code, which this client cannot run. Open the structure that holds their code."
end
