// A message posted to a task: who sent it, a code and a parameter, and a
// one-byte answer that the task sets and the sender reads back. The message
// is the sender's; posting it does not hand it over.
#pragma once

#include "framework/core/VObject.h"

class VMessage : public VObject {
public:
    VMessage(int32_t sender, int32_t code, int32_t parameter, uint8_t flag);

    VMessage(const VMessage&) = delete;
    VMessage& operator=(const VMessage&) = delete;

    int32_t GetSender() const { return fSender; }
    int32_t GetCode() const { return fCode; }
    int32_t GetParameter() const { return fParameter; }
    void GetAll(int32_t* sender, int32_t* code, int32_t* parameter) const;
    uint8_t GetFlag() const { return fFlag; }

    // Stores the answer and marks the message answered.
    void SetAnswer(uint8_t answer);
    bool IsAnswered() const { return fAnswered != 0; }
    uint8_t GetAnswer() const { return fAnswer; }

private:
    int32_t fSender;
    int32_t fCode;
    int32_t fParameter;
    uint8_t fFlag;
    uint8_t fAnswer = 0;
    uint8_t fAnswered = 0;
};
