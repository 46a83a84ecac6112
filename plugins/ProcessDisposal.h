// What goes with a process disposed of while its dialog waits: its
// dialogs' records and the plug-in windows it opened.
#pragma once

class ProcessDisposalDelegate;

ProcessDisposalDelegate& DialogAndWindowDisposal();
