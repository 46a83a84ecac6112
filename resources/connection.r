# Texts of the connection dialog.

# Item 1: the dialog's title; item 2: the prompt under it (not shown yet);
# items 3 to 7: the titles of its pages (favourites, the TCP/IP servers
# found, the IPX servers found, the AppleTalk servers found, an address
# typed in).
resource 'STR#' 1098 "Connection dialog"
    "Connect to a server"
    "Choose a server, or type its address and a name for it."
    "Favourites"
    "TCP/IP"
    "IPX"
    "AppleTalk"
    "Address"
end
