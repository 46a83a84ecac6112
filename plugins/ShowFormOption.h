// --show-form at the opening: the form shown, the variables its methods
// left on its load event reported; headless, the session then ends.
#pragma once

void ShowFormAskedAtOpening();
