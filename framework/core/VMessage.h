// A message posted to a task or passed to another process: who sent it, a
// code and a parameter, and a one-byte answer that the receiver sets and
// the sender reads back. Sender and parameter are pointer-wide, since the
// calls that travel this way carry frames and addresses. The message is the
// sender's; posting it does not hand it over.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>

class VMessage : public VObject {
public:
    VMessage(VObject* sender, int32_t code, intptr_t parameter, uint8_t flag);

    VMessage(const VMessage&) = delete;
    VMessage& operator=(const VMessage&) = delete;

    VObject* GetSender() const { return fSender; }
    int32_t GetCode() const { return fCode; }
    intptr_t GetParameter() const { return fParameter; }
    void GetAll(VObject** sender, int32_t* code, intptr_t* parameter) const;
    uint8_t GetFlag() const { return fFlag; }

    // Stores the answer and marks the message answered.
    void SetAnswer(uint8_t answer);
    bool IsAnswered() const { return fAnswered != 0; }
    uint8_t GetAnswer() const { return fAnswer; }

private:
    VObject* fSender;
    int32_t fCode;
    intptr_t fParameter;
    uint8_t fFlag;
    uint8_t fAnswer = 0;
    uint8_t fAnswered = 0;
};
