// The language's commands that shape the reply of the web process they run
// in: "Reply with file" (619), "Reply with HTML text" (677) and "Reply with
// redirect" (659). Outside a web process they send nothing and leave OK at
// 0, as before the server ran. The text of "Reply with HTML text" goes out
// as the method wrote it: its bytes are never read for tags.
#pragma once

void RegisterWebReplyCommands();
