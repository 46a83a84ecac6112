/*
 * Carries a sender, code and parameter to a receiver and a one-byte answer back.
 */
#include "framework/core/VMessage.h"

VMessage::VMessage(VObject* sender, int32_t code, intptr_t parameter, uint8_t flag)
    : fSender(sender)
    , fCode(code)
    , fParameter(parameter)
    , fFlag(flag)
{
}

void VMessage::GetAll(VObject** sender, int32_t* code, intptr_t* parameter) const
{
    // Callers may pass null for any part they do not need.
    if (sender != nullptr)
        *sender = fSender;
    if (code != nullptr)
        *code = fCode;
    if (parameter != nullptr)
        *parameter = fParameter;
}

void VMessage::SetAnswer(uint8_t answer)
{
    fAnswer = answer;
    // A separate mark lets an answer of 0 count as answered.
    fAnswered = 1;
}
