// The splash window: while the program starts, the picture 'PICT' 9999 of
// the program's resources in a plain window of its size, centred on the
// screen and in front of the others, until the main process starts. A
// program whose resources hold no such picture shows none. One thread.
#pragma once

constexpr short kSplashPictureId = 9999;

// Shows the splash when the picture exists and no splash is shown; true
// when a splash is shown afterwards.
bool ShowSplashWindow();
// Removes the splash; false when there was none.
bool DestroySplashWindow();
bool IsSplashWindowShown();
