# Resources of the expression-object dialog (form "EditEngineObject").

# What the object shows: item 1 a field, item 2 a formula.
resource 'STR#' 11003 "Expression kinds"
    "Field"
    "Formula"
end

# The display formats offered by the type of what is shown.
# Alphanumeric and text.
resource 'STR#' 156 "Text formats"
    "(###) ###-####"
    "###-##-####"
    "##/##/####"
end

# Numbers.
resource 'STR#' 74 "Number formats"
    "###,##0"
    "###,##0.00"
    "-###,##0.00"
    "0.00%"
    "$###,##0.00"
end

# Dates: an entry's place is the date format's number.
resource 'STR#' 73 "Date formats"
    "Short"
    "Abbreviated"
    "Long"
    "MM/DD/YYYY"
    "Month Day, Year"
    "Abbr: Month Day, Year"
end

# Times: an entry's place is the time format's number.
resource 'STR#' 148 "Time formats"
    "HH:MM:SS"
    "HH:MM"
    "Hour Min Sec"
    "Hour Min"
    "HH:MM AM/PM"
end

# Booleans: the true and false texts.
resource 'STR#' 450 "Boolean formats"
    "Yes;No"
    "True;False"
    "On;Off"
end
