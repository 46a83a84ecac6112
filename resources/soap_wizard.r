# The texts of the SOAP client and its wizard. List 94: items 1 to 11 are
# the SOAP client's errors (the detail follows them after " : "), 14 to 18
# the wizard's (14 and 15 go into the proxy methods it writes, 16 to 18 are
# its messages). List 1110: the wizard's progress statuses (items 20 to
# 25). List 172: the structure's messages about new methods.

resource 'STR#' 94 "SOAP messages"
    "An array cannot be given to a local variable"
    "The result cannot be assigned to this variable"
    "The reply holds no such result"
    "This is not a valid name for a SOAP parameter or method"
    "The request could not be sent"
    "The service has moved"
    "The service answered with an error status"
    "The service answered with a fault"
    "The document is not a WSDL document this wizard can read"
    "The server's address cannot be found"
    "A parameter has no type"
    ""
    ""
    "Calls the web service operation through SOAP (made by the SOAP wizard)."
    "the last parameter's result"
    "Give the method a name first."
    "Choose a web service, then one of its operations."
    "This operation has no description."
end

resource 'STR#' 1110 "SOAP wizard progress"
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
    "Starting..."
    "Opening the file..."
    "Connecting to the server..."
    "Sending the request..."
    "Reading the document..."
    "Reading the WSDL..."
end

resource 'STR#' 172 "New method messages"
    "A project method of this name exists already."
end
