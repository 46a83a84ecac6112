// Methods transform documents with XSLT and call web services; the HTTP
// client takes its proxy from the environment.
#pragma once

void RegisterXmlWiring();
