// Opening a URL in the user's web browser: the URL, in UTF-8, is prepared
// (the part after the host percent-encoded, unless the star asks for it as
// it stands) and handed to the browser as its one argument; no shell sees
// it. The browser is "xdg-open", or the program KQ_WEB_BROWSER names. This
// program runs no web processes, so the command always acts. One thread.
#pragma once

#include <cstdint>
#include <string>

struct CommandFrame;

constexpr int16_t kCommandOpenUrl = 673;

// The URL as the browser gets it: empty for an empty text. With asIs the
// text unchanged; otherwise, when it holds "://", the scheme, the host and
// the '/' after it stay as they are and every byte after them that is not
// a letter, a digit or one of - . _ ~ / ? # [ ] @ ! $ & ' ( ) * + , ; = : %
// is written as %XX.
std::string PrepareUrl(const std::string& text, bool asIs);

// URL {; *}: opens it. A URL that begins with '-' (which a browser would
// read as an option) is refused: nothing opens.
void CmdOpenUrl(CommandFrame* frame);

void RegisterWebUrlCommands();
