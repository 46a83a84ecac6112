# Names of the client's local files.
# Item 1: the preferences resource file in the client's local folder (the
# program appends ".RSR").
resource 'STR#' 2 "Local file names"
    "KQClient Preferences"
end

# Questions of the Database Properties. Items 1 to 9 are not used yet;
# item 10: the text comparison was changed.
resource 'STR#' 1058 "Properties questions"
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    ""
    "The text comparison changes how texts sort and compare. Change it?"
end

# The page list of the Database Properties: a group (page 0 or below) and
# the pages under it, each title followed by its page number (":d" would
# keep a page to the design mode, ":m" keep it out on this platform).
resource 'STR#' 412 "Preference pages"
    "Database:0"
    "General:1"
    "Interface:2"
    "Client-Server:3"
    "Scheduler:4"
    "Start-up:5"
    "Memory:6"
    "Keys:7"
    "Access:8"
    "Options:9"
    "Web server:-1"
    "Web:10"
    "SOAP:11"
    "Web server (more):15"
    "Editors:-2"
    "Method Editor:12"
    "Form Editor:13"
    "Compiler:14"
    "Design:16"
    "Backup:-3"
    "Backup:17"
end

# The pages of the Database Properties by path, for the methods that open
# them: the page number, then the path.
resource 'PFPG' 1 "General"
    word 1
    pstring "Database/General"
end
resource 'PFPG' 2 "Interface"
    word 2
    pstring "Database/Interface"
end
resource 'PFPG' 3 "Client-Server"
    word 3
    pstring "Database/Client-Server"
end
resource 'PFPG' 4 "Scheduler"
    word 4
    pstring "Database/Scheduler"
end
resource 'PFPG' 5 "Startup"
    word 5
    pstring "Database/Startup"
end
resource 'PFPG' 6 "Memory"
    word 6
    pstring "Database/Memory"
end
resource 'PFPG' 7 "Keys"
    word 7
    pstring "Database/Keys"
end
resource 'PFPG' 8 "Access"
    word 8
    pstring "Database/Access"
end
resource 'PFPG' 9 "Options"
    word 9
    pstring "Database/Options"
end

# The method editor's syntax kinds, in the order of its styles on the
# Method Editor page of the Database Properties.
resource 'STR#' 186 "Syntax kinds"
    "Plain text"
    "Keywords"
    "Commands"
    "Functions"
    "Constants"
    "Tables and fields"
    "Local variables"
    "Process variables"
    "Interprocess variables"
    "Methods"
    "Plug-in commands"
    "Comments"
    "Strings"
    "Errors"
end

# The first two items of the Database Properties' font lists, before the
# fonts the program draws with.
resource 'STR#' 403 "Font choices"
    "System font"
    "Application font"
end
