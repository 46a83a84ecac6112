// The server replies of a fuzz input and the client session they answer.
// An input is one byte (bit 0 set: the server uses the other byte order),
// then records of a control byte, a 32-bit big-endian length and that many
// bytes. Each exchange of the request channel takes the next record as the
// server's answer (control bit 0: a reply is present; bits 1-2: which error
// comes with it); each receive of the bytes that follow a reply takes the
// next record's bytes. The seed writer records the same format from the
// development server's dispatcher.
#pragma once

#include "net/RequestChannel.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The errors an answer may carry, by the control byte's bits 1-2.
int16_t ScriptErrorOf(uint8_t control);
// The control byte of an answer (the error's slot, or the last slot for
// any other error).
uint8_t ScriptControlOf(bool hasReply, int16_t error);

// Installs a transport that plays the records of an input; uninstalls it
// on destruction.
class ScriptedServer : public RequestTransport {
public:
    ScriptedServer(const uint8_t* data, size_t size);
    ~ScriptedServer() override;
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int16_t Exchange(int16_t code, const void* payload, int32_t length, OwnedHandle* reply) override;
    int16_t Receive(void* buffer, int32_t length) override;

private:
    bool NextRecord(uint8_t* control, const uint8_t** bytes, uint32_t* length);

    const uint8_t* fData;
    size_t fSize;
    size_t fPos = 1;
};

// The client's session against whatever transport is installed: the
// structure file opened on the server with its cache at cachePath, every
// type fetched whole (request 201) and every resource got, named and
// counted, then the file closed with its cache written. Returns the
// number of resources the session got.
int32_t RunClientSession(const std::string& cachePath);

// The client's synchronisation of the server's files against whatever
// transport is installed: the upgrade files (kind 4), the extras (kind 8)
// and the structure cache (kind 0), with the client's folders in a fresh
// tree under root (a path ending with "/"). Returns how many kinds
// synchronised without error.
int32_t RunServerFilesSession(const std::string& root);
