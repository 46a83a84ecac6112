# The web server's own pages: the page the server writes into a new web
# folder (1) and the error pages (44 to 57) it sends, each a whole HTML
# document in ISO-8859-1.

resource 'Html' 1
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Welcome</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Welcome</H1>\r\n"
    text "<P>The web server of this database is running.</P>\r\n"
    text "<P>Put the pages of the application in this folder; this page is index.html.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 44
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Request out of order</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Request out of order</H1>\r\n"
    text "<P>The page you sent does not belong to the current step of your session.</P>\r\n"
    text "<P>Use the links of the last page the server sent; the browser's Back button leaves the session's order.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 45
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Not found</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Not found</H1>\r\n"
    text "<P>The page you asked for does not exist on this server.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 46
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Out of memory</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Out of memory</H1>\r\n"
    text "<P>The server ran short of memory while answering your request.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 47
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Session ended</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Session ended</H1>\r\n"
    text "<P>This session has ended.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 48
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Request not served</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Request not served</H1>\r\n"
    text "<P>The server could not answer this request.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 49
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>No menu bar</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>No menu bar</H1>\r\n"
    text "<P>The application has no menu bar to show in the browser.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 50
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Authentication refused</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Authentication refused</H1>\r\n"
    text "<P>The server is quitting and does not accept new logins.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 51
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Server error</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Server error</H1>\r\n"
    text "<P>An error occurred while the server answered your request.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 52
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Session timed out</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Session timed out</H1>\r\n"
    text "<P>The session ended because it was idle for too long.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 53
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Gateway time-out</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Gateway time-out</H1>\r\n"
    text "<P>The program that answers this URL did not finish in time.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 54
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Forbidden</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Forbidden</H1>\r\n"
    text "<P>You are not allowed to read this page.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 55
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>Bad gateway</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>Bad gateway</H1>\r\n"
    text "<P>The program that answers this URL gave no valid reply.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 56
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>503 Service Unavailable</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>503 Service Unavailable</H1>\r\n"
    text "<P>The server cannot take another session now. Please try again later.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end

resource 'Html' 57
    text "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    text "<HTML>\r\n"
    text "<HEAD>\r\n"
    text "<META http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\r\n"
    text "<TITLE>503 Service Unavailable</TITLE>\r\n"
    text "</HEAD>\r\n"
    text "<BODY>\r\n"
    text "<H1>503 Service Unavailable</H1>\r\n"
    text "<P>The server cannot answer now. Please try again later.</P>\r\n"
    text "</BODY>\r\n"
    text "</HTML>\r\n"
end
