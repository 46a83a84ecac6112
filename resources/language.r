# The texts of the language: the vocabulary of method text and the
# language-error messages. The command names and their parameter
# descriptions are in "List syntax" (compiled at build time by
# kq_syntaxgen); docs/language.md describes the language for its users.

# The keywords of the control statements, items 1 to 12 in the order
# the tokenizer gives them their kinds: If, Else, End if, While, End while,
# Case of, a branch of a Case of, End case, For, End for, Repeat, Until.
resource 'STR#' 34 "Keywords"
    "If"
    "Else"
    "End if"
    "While"
    "End while"
    "Case of"
    "When"
    "End case"
    "For"
    "End for"
    "Repeat"
    "Until"
end

# The keywords the program's code generator writes into the methods it
# makes (the SOAP wizard's proxies), by its own numbers: 2 opens and 4
# closes a conditional block. Spelled as list 34 spells them, so that the
# tokenizer reads them back.
resource 'STR#' 42 "Generated keywords"
    "Else"
    "If"
    "Case of"
    "End if"
end

# How punctuation, delimiters and operators are printed (at most three
# characters each; the tokenizer reads every one of them back). Where a
# sign has no ASCII form, its spelling is the readable digraph that the
# digraph table 'w2mT' 128 below maps onto the sign.
#  1 parameter separator       2, 3 brackets of a table name
#  4 date delimiter            5 string delimiter     6 subtable path separator
#  7, 8 parentheses            9, 10 braces (element index)
# 11 comment lead             12 lead of parameters and local variables
# 13 not used                 14 name of a variable given by a text
# 15 assignment
# 16-31 operators + - * / ^ < > = +/- # & | <= >= *+ */
# 32 pointer (item 8 of list 404 is printed instead)
# 33, 34 character index      35, 36 operators \ and %
# 37 time delimiter           38 delimiter of a numbered reference
# 39 lead of interprocess variables
resource 'STR#' 104 "Language symbols"
    ";"
    "["
    "]"
    "!"
    "\""
    "'"
    "("
    ")"
    "{"
    "}"
    "`"
    "$"
    ""
    "&&"
    ":="
    "+"
    "-"
    "*"
    "/"
    "^"
    "<"
    ">"
    "="
    "+/-"
    "#"
    "&"
    "|"
    "<="
    ">="
    "*+"
    "*/"
    "->"
    "[["
    "]]"
    "\\"
    "%"
    "@"
    "''"
    "::"
end

# The spellings of operators 18 to 24 and, as item 8, of the pointer sign.
resource 'STR#' 404 "Language operators"
    "^|"
    "~"
    ">>"
    "<<"
    "?+"
    "?-"
    "??"
    "->"
end

# Settings of the language. Items 1 and 2 are not used; the first
# character of item 3 is the wildcard of queries and the command-name
# suffix character.
resource 'STR#' 106 "Language settings"
    ""
    ""
    "@"
end

# The digraph table: entries of six bytes {result, 0, length, first,
# second, third character}, ended by an entry whose result is 0. Method
# text may write each sign of the left column as the characters on the
# right; the detokenizer prints the right column (lists 104 and 404).
#   0xA0 time delimiter            @
#   0xA4 name of a variable        &&
#   0xB1 plus-minus operator       +/-
#   0xB2 opening character index   [[
#   0xB3 closing character index   ]]
#   0xD4 numbered reference        ''
#   0xD7 interprocess variable     ::
resource 'w2mT' 128 "Digraphs"
    hex "A40002262600"
    hex "B100032B2F2D"
    hex "B200025B5B00"
    hex "B300025D5D00"
    hex "D40002272700"
    hex "D700023A3A00"
    hex "A00001400000"
    hex "000000000000"
end

# The language-error messages: item n is the message of language error n.
resource 'STR#' 29 "Language errors"
    "This command needs its arguments in parentheses."
    "The field is not numeric."
    "The subfield is not numeric."
    "The statement could not be run."
    "No table is given and the method has no default table."
    "The field is not a subtable field."
    "An index must be a number."
    "A text is expected here."
    "The statement could not be run."
    "The field cannot be used for sorting."
    "This operator cannot be used with booleans."
    "This operator cannot be used with numbers."
    "This operator cannot be used with texts."
    "This operator cannot be used with dates."
    "These two values cannot be combined by this operator."
    "The relation modes of the field cannot be set."
    "The statement could not be run."
    "The value does not suit the type of the field."
    "The field is not indexed."
    "The statement could not be run."
    "This plug-in command is not loaded."
    "The field is not in the same subtable as the first one."
    "The statement could not be run."
    "A semicolon or a closing parenthesis is expected after this argument."
    "At most 30 sort levels can be given."
    "Fields of this type cannot be compared."
    "A field names a table that is not in this formula."
    "A field is expected here."
    "The statement could not be run."
    "A variable is expected here."
    "This menu bar does not exist."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "The set belongs to another table."
    "The name is not a valid name."
    "This statement is not complete: an assignment needs a target and a value."
    "This plug-in command returns a value and cannot be used as a statement."
    "This set does not exist."
    "This plug-in command returns no value and cannot be used in an expression."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "This project method does not exist."
    "The loop needs a variable as its counter."
    "An index in braces must be a number."
    "The statement could not be run."
    "This name is not known: it is no field, variable, command, method or constant."
    "An assignment cannot be used inside an expression."
    "An operator stands where a value is expected."
    "The selection of the table must be empty."
    "This variable is not an array."
    "The index is outside the array or the BLOB."
    "The value cannot be converted to the type expected here."
    "The condition must be a boolean."
    "A field or a variable is expected after the pointer sign."
    "The statement could not be run."
    "This command takes no further argument."
    "An argument of this kind is not accepted here."
    "This cannot be used while the structure runs compiled code."
    "The arrays do not have the type expected."
    "The field is in a subtable; it has no relation."
    "The field has no relation."
    "A picture field is expected."
    "A file type has exactly four characters."
    "A file extension has one to three characters."
    "The statement could not be run."
    "This is not a list."
    "This window cannot be closed by this command."
    "This operator cannot be used with pictures."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "The interface of this process is locked."
    "A query can have at most 1024 lines."
end

# The messages of syntax-level errors (language errors 0 and below):
# item n is the message of error -n; "^" stands for the name of a table.
resource 'STR#' 35 "Syntax errors"
    "The statement could not be run."
    "The statement could not be run."
    "The statement could not be run."
    "Break levels are available only while records are printed."
    "The statement could not be run."
    "The statement could not be run."
    "Subtotals are available only while records of ^ are printed."
end

# Named constants: lists of "name:value" items, with an optional ":type"
# (i or l long integer, r real, s string, t text). Lists below 15000 are
# referred to by number in tokenized code, so their items keep their order.
resource 'KQK#' 100 "Value types"
    word 23
    pstring "Is string:0"
    pstring "Is real:1"
    pstring "Is text:2"
    pstring "Is date:4"
    pstring "Is undefined:5"
    pstring "Is boolean:6"
    pstring "Is integer:8"
    pstring "Is longint:9"
    pstring "Is picture:10"
    pstring "Is time:11"
    pstring "Is real array:14"
    pstring "Is integer array:15"
    pstring "Is longint array:16"
    pstring "Is date array:17"
    pstring "Is text array:18"
    pstring "Is picture array:19"
    pstring "Is pointer array:20"
    pstring "Is string array:21"
    pstring "Is boolean array:22"
    pstring "Is pointer:23"
    pstring "Is fixed string:24"
    pstring "Is long integer:25"
    pstring "Is BLOB:30"
end

resource 'KQK#' 101 "Field types"
    word 12
    pstring "Alpha field:0"
    pstring "Real field:1"
    pstring "Text field:2"
    pstring "Picture field:3"
    pstring "Date field:4"
    pstring "Boolean field:6"
    pstring "Subtable field:7"
    pstring "Integer field:8"
    pstring "Longint field:9"
    pstring "Time field:11"
    pstring "Long integer field:25"
    pstring "BLOB field:30"
end

# The modes of "Call web service": an RPC request, or a document request
# whose arguments are XML; results by name, or the reply's body kept as
# XML. The SOAP wizard's proxies name them.
resource 'KQK#' 48 "Web service call modes"
    word 4
    pstring "Web service RPC:0"
    pstring "Web service XML in:1"
    pstring "Web service XML out:2"
    pstring "Web service XML in out:3"
end

resource 'KQK#' 102 "Character codes"
    word 6
    pstring "Tab character:9"
    pstring "Line feed:10"
    pstring "Carriage return:13"
    pstring "Escape character:27"
    pstring "Space character:32"
    pstring "Double quote:34"
end

# The texts of the document dialogs: their prompts (items 2 and 5) and the
# description of a document type the program has no description for
# (item 7).
resource 'STR#' 128 "Document dialogs"
    "Open a document"
    "Choose a database document"
    "Save a document"
    "Choose a folder"
    "Save the data file as"
    "All files"
    "Document"
end
