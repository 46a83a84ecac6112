// The language's commands of the web process they run in: the replies
// "Reply with file" (619), "Reply with HTML text" (677), "Reply with
// redirect" (659), "Reply with BLOB" (654) and "Send web BLOB" (815); and
// "Get web request body" (814), "Web root folder" (715) and "Process web
// tags" (816); "Set web list limits" (620), the limits of a session's
// selection pages; "Set web timeout" (622), how long a web process waits
// for its next request; "Set web home page" (639), the page a session's
// home or the server's root shows; "Set web root folder" (634), the folder
// below the web folder a session's files are found from. Outside a web process the replies send nothing and leave OK
// at 0. The text of "Reply with HTML text" goes out as the method wrote
// it: its bytes are never read for tags.
#pragma once

void RegisterWebReplyCommands();
