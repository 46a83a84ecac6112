// The language's print commands printing on the printing layer: their one
// job at a time opened, paged and closed through PrintJobs.h, each page
// drawn on by a printer painter over the layer's page.
#pragma once

class PrintJobDelegate;

PrintJobDelegate& PrintJobsOfCommands();
