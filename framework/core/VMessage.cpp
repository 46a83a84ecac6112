#include "framework/core/VMessage.h"

VMessage::VMessage(int32_t sender, int32_t code, int32_t parameter, uint8_t flag)
    : fSender(sender)
    , fCode(code)
    , fParameter(parameter)
    , fFlag(flag)
{
}

void VMessage::GetAll(int32_t* sender, int32_t* code, int32_t* parameter) const
{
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
    fAnswered = 1;
}
